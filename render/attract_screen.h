// The attract screen shown over the well between games: the bouncing title,
// two credit lines and the blinking coin prompt, drawn with the texture font.
// Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kTitleText = "DERIVAR";
inline constexpr std::string_view kCreditLine1 = "A GAME BY VEDEZIRO";
inline constexpr std::string_view kCreditLine2 = "MUSIC MADE BY THE GAME";
inline constexpr std::string_view kCoinLine = "INSERT COIN(S)";

// What the attract screen shows beside its own lines, as the shell hands it
// over (scene.h, setAttractText()), in the texture font with its digits.
// Both empty: the screen as it always was.
struct AttractText {
    // The last game's line ("SCORE 1234 RANK 3"), between the credits and the
    // coin line.
    std::string lastGame;
    // The best scores' rows, best first, at most kAttractTableRows: the first
    // five in a column below the coin line, the rest in a second column.
    std::vector<std::string> table;
    bool operator==(const AttractText&) const = default;
};
inline constexpr std::size_t kAttractTableRows = 10;

// The animation of the attract screen, kept by the GL drawer
// (render/gl_frame_drawer.h). It only moves while the attract screen is
// drawn, so it stands still during a game and carries on where it stopped;
// it is never reset while the program runs.
struct AttractState {
    // Phase of the title's first letter, radians in [0, pi].
    double titlePhase = 0.0;
    // Attract frames left before the coin line blinks; it switches when the
    // count goes below zero, that is every 61 frames.
    std::int32_t blinkCounter = 60;
    bool blinkOn = true; // the coin line is drawn in this frame
};

// The attract screen itself is GlFrameDrawer::drawAttractScreen()
// (render/gl_frame_drawer.h, defined in attract_screen.cpp): it draws the
// title and the lines, then advances the blink. It expects the frame's
// starting state (texturing and blending off, depth test on) and leaves it so.

// The title "DERIVAR" as letters bouncing off y = 2, each 0.05 rad behind its
// left neighbour; moves the wave of `attract` on by 0.03 rad.
void drawTitle(AttractState& attract);

// The steps of the animation, for drawTitle() and the tests.
// The next frame's title phase: 0.03 later, wrapped back by pi once past pi.
double advanceTitlePhase(double phase);
// The phase of the next letter to the right: 0.05 earlier, wrapped forward by
// pi below 0.
double nextLetterPhase(double phase);
// Height of a title letter's centre for its phase: between 2 and 4.
double titleLetterY(double phase);
// x of the first glyph's centre that centres a line of `length` characters
// of side `size` on the well's centre line x = -1.75.
float centredLineX(std::size_t length, float size);

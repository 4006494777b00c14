#include "render/attract_screen.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "render/gl_frame_drawer.h"
#include "render/texture_font.h"

namespace {

constexpr double kTitleStep = 0.03;  // radians per attract frame
constexpr double kLetterStep = 0.05; // radians between neighbouring letters
constexpr float kTitleLeft = -4.1f;  // centre of the title's first letter
constexpr float kTitleSize = 0.8f;
constexpr float kLineSize = 0.4f;
constexpr float kCentreX = -1.75f; // the well's and the background panel's centre line
constexpr std::int32_t kBlinkFrames = 60;

// The three text lines; the coin line only while it is on.
void drawLines(const AttractState& attract, float z) {
    TextureFont::drawString(kCreditLine1, centredLineX(kCreditLine1.size(), kLineSize), 0.0f, z,
                            kLineSize);
    TextureFont::drawString(kCreditLine2, centredLineX(kCreditLine2.size(), kLineSize), -0.8f, z,
                            kLineSize);
    if (attract.blinkOn) {
        TextureFont::drawString(kCoinLine, centredLineX(kCoinLine.size(), kLineSize), -2.2f, z,
                                kLineSize);
    }
}

// The shell's text (AttractText): the last game's line between the credits
// and the coin line, and the best scores below the coin line in two columns
// of five, the columns centred together on the well.
constexpr float kLastGameY = -1.5f;
constexpr float kTableSize = 0.35f;
constexpr float kTableTop = -2.85f; // centre of the first row
constexpr float kTableStep = 0.45f; // row to row
constexpr std::size_t kColumnRows = 5;
constexpr std::size_t kColumnChars = 9; // " 1. 12345": the columns' width
constexpr float kColumnGap = 1.0f;

void drawShellText(const AttractText& text, float z) {
    if (!text.lastGame.empty()) {
        TextureFont::drawText(text.lastGame, centredLineX(text.lastGame.size(), kLineSize),
                              kLastGameY, z, kLineSize);
    }
    const float columnWidth = kTableSize * static_cast<float>(kColumnChars);
    const float left = kCentreX - columnWidth - 0.5f * kColumnGap + 0.5f * kTableSize;
    for (std::size_t i = 0; i < text.table.size() && i < kAttractTableRows; ++i) {
        const float x = left + (i < kColumnRows ? 0.0f : columnWidth + kColumnGap);
        const float y = kTableTop - kTableStep * static_cast<float>(i % kColumnRows);
        TextureFont::drawText(text.table[i], x, y, z, kTableSize);
    }
}

// The coin line is tested before the count moves, so it changes every
// kBlinkFrames + 1 frames.
void advanceBlink(AttractState& attract) {
    attract.blinkCounter -= 1;
    if (attract.blinkCounter < 0) {
        attract.blinkCounter = kBlinkFrames;
        attract.blinkOn = !attract.blinkOn;
    }
}

} // namespace

double advanceTitlePhase(double phase) {
    phase += kTitleStep;
    // Only strictly past pi wraps: a phase landing on pi exactly stays pi.
    if (phase > std::numbers::pi) {
        phase -= std::numbers::pi;
    }
    return phase;
}

double nextLetterPhase(double phase) {
    phase -= kLetterStep;
    if (phase < 0.0) {
        phase += std::numbers::pi;
    }
    return phase;
}

double titleLetterY(double phase) {
    return 2.0 * (std::sin(phase) + 1.0);
}

float centredLineX(std::size_t length, float size) {
    return kCentreX - 0.5f * size * static_cast<float>(length > 0 ? length - 1 : 0);
}

void drawTitle(AttractState& attract) {
    double p = attract.titlePhase;
    float x = kTitleLeft;
    for (char ch : kTitleText) {
        const auto y = static_cast<float>(titleLetterY(p));
        // A black copy a little nearer the camera first: perspective makes it
        // slightly larger, so it shows as a dark rim around the letter.
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        (void)TextureFont::drawGlyph(ch, x, y, 1.5f, kTitleSize);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        (void)TextureFont::drawGlyph(ch, x, y, 1.0f, kTitleSize);
        x += kTitleSize;
        p = nextLetterPhase(p);
    }
    attract.titlePhase = advanceTitlePhase(attract.titlePhase);
}

void GlFrameDrawer::drawAttractScreen() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glEnable(GL_BLEND); // source alpha, one minus source alpha (initScene)
    glDisable(GL_DEPTH_TEST);

    drawTitle(attract_);
    // The texture is modulated by the colour: black paints a silhouette, a
    // little nearer so it rims the glyph; white shows the atlas colours.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    drawLines(attract_, 0.5f);
    drawShellText(attractText_, 0.5f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawLines(attract_, 0.0f);
    drawShellText(attractText_, 0.0f);

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    advanceBlink(attract_);
}

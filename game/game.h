// The game core: board, pieces, random draws and the per-frame rules.
//
// Everything here runs on the window thread and touches only the globals
// declared below. No GL, no window, no OS: a game session (game/session.h)
// drives it one frame at a time, and each frame leaves a FramePicture that
// whoever draws hands to frame_drawer.h.
#pragma once

#include <array>
#include <cstdint>

// Board geometry. Rows run 0 (top) to 21 (bottom), columns 0..9.
inline constexpr int kColumns = 10;
inline constexpr int kRows = 22;
inline constexpr int kBoardCells = kColumns * kRows;

// Virtual-key codes the game reads from KeyState.
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF12 = 0x7B;

// One colour byte per cell, column-major: (column, row) is at row + column * 22.
// 0 is empty, 1..7 a settled cell's colour.
using Board = std::array<std::uint8_t, kBoardCells>;
inline constexpr int boardIndex(int column, int row) {
    return row + column * kRows;
}

// 7 shapes x 4 rotations x 4 cells of (dx, dy); entry (shape, rotation, cell)
// is at shape*32 + rotation*8 + cell*2 (dx) and +1 (dy).
using ShapeTable = std::array<std::int32_t, 7 * 32>;
extern const ShapeTable PieceTable;
// For each shape and rotation, the cells right below the piece (same layout).
extern const ShapeTable ProbeTable;

struct Rgb {
    float r, g, b;
};
// Entry c is the colour of a cell of colour value c (1..6; entry 0 unused).
extern const std::array<Rgb, 7> ColourTable;
// Colour value 7 (one piece in 32768) has no table entry; such cells are
// orange: unlike every table colour, and unlike white its outline still shows.
inline constexpr Rgb kColourSeven = {1.0f, 0.5f, 0.0f};
// The colour to draw a cell of colour value 1..7 in; never reads past the table.
inline const Rgb& cellColour(std::uint8_t colour) {
    return colour < ColourTable.size() ? ColourTable[colour] : kColourSeven;
}

// Speed at the start of a game, in rows per frame: the float nearest 0.05.
// Higher speeds are this value times a factor, rounded to float.
inline constexpr float kBaseSpeed = 0.05f;

// The piece in flight.
struct FallingPiece {
    float fallAccumulator; // drawn offset from `row` in rows; a step is due when >= 0
    std::int32_t column;   // column of the pivot cell
    std::int32_t row;      // logical row of the pivot cell
    std::uint8_t colour;   // 1..7
    std::int16_t shape;    // 0..6
    std::int32_t rotation; // 0..3
};

struct GameState {
    FallingPiece piece;
    float speed; // rows per frame without fast drop
    Board board;
    std::int16_t pendingRow; // cleared row waiting to be closed up, -1 when none
    std::int32_t score;
    std::int32_t moveRequest;   // -1 left, 0 none, +1 right
    bool playing;               // false in the attract state
    std::int32_t rotateRequest; // 1 when a turn was asked for
    bool fastDrop;              // down arrow held
};

// What one frame shows, as the rules leave it for whoever draws it: the
// board as it stood when drawn (a row completed in this frame is still
// full), the falling piece's cells where the frame drew them and the score
// after the frame's rules.
struct FramePicture {
    struct PieceCell {
        std::int32_t column, row; // row may be negative: the cell is above the well
        float fallAccumulator;    // drawn this many rows below `row`
        std::uint8_t colour;
    };
    bool attract = false;        // no game in play: the attract screen over the well
    std::uint8_t pieceCells = 0; // 4 while the piece is shown, 0 while a row closes up
    std::array<PieceCell, 4> piece{};
    Board board{};
    std::int32_t score = 0;
};

// The one game. Zero at program start (attract state).
extern GameState game;
// 256 entries indexed by virtual-key code, 1 while the key is down.
extern std::array<std::uint8_t, 256> KeyState;

// Puts the game state, the key state and the random state back to how the
// program starts (all zero, random state 1). For the simulator and tests.
void resetProgramState();

// Everything the rules read and write: the game, the keys and the random
// draws. Saved and put back around a second run of the game on the same
// globals, such as checking a replay headlessly between two games.
struct ProgramState {
    GameState game;
    std::array<std::uint8_t, 256> keys;
    std::uint32_t random;
};
ProgramState saveProgramState();
void restoreProgramState(const ProgramState& saved);

// Random draws: a 15-bit linear congruential generator and a float range on it.
void seedRandom(std::int32_t seed);
int randomInt();                     // 0..32767
float randomRange(float a, float b); // in [a, b]
std::uint32_t randomState();

void resetGame();
void spawnPiece();

// The per-frame routine: advances the game one step, leaves what the frame
// shows in `shown`, then reads input (so a key acts on the next frame).
void gameFrame(FramePicture& shown);

// The steps of gameFrame, exposed for tests. Each writes into `shown` what
// it draws.
void handleInput();
void playingFrame(FramePicture& shown);
void attractFrame(FramePicture& shown);
bool stepPiece(FramePicture& shown); // true when the piece landed in this call
void moveRotate();
void findFullRow();
void collapseRow();

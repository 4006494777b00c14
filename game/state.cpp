// The game's globals and the two operations that put them into a known state.
#include "game/game.h"

GameState game{};
std::array<std::uint8_t, 256> KeyState{};

void resetProgramState() {
    game = GameState{};
    KeyState.fill(0);
    seedRandom(1);
}

ProgramState saveProgramState() {
    return {game, KeyState, randomState()};
}

void restoreProgramState(const ProgramState& saved) {
    game = saved.game;
    KeyState = saved.keys;
    // The generator's state is the seed it goes on from.
    seedRandom(static_cast<std::int32_t>(saved.random));
}

void resetGame() {
    game.board.fill(0);
    game.score = 0;
    game.pendingRow = -1;
    spawnPiece();
    game.fastDrop = false;
    game.speed = kBaseSpeed;
    // rotateRequest is deliberately left alone: a turn asked for in the frame
    // that ended the last game still applies to the first piece of the next.
}

void spawnPiece() {
    FallingPiece& p = game.piece;
    p.fallAccumulator = 1.0f;
    p.column = 4;
    game.moveRequest = 0;
    p.row = 0;

    // randomRange(0, 7) reaches 7 only for r = 32767, so shape 6 comes up once
    // more in 32768 draws than the others.
    int shape = static_cast<int>(randomRange(0.0f, 7.0f));
    p.shape = static_cast<std::int16_t>(shape >= 6 ? 6 : shape);
    int colour = static_cast<int>(randomRange(1.0f, 7.0f));
    p.colour = static_cast<std::uint8_t>(colour > 7 ? 7 : colour);
    p.rotation = 0;

    // Only cells inside the well can overlap; cells above the top row are
    // never tested. An overlap ends the game, the piece stays as set above.
    const int base = p.shape * 32;
    for (int cell = 0; cell < 4; ++cell) {
        const int dx = PieceTable[base + cell * 2];
        const int dy = PieceTable[base + cell * 2 + 1];
        if (dy >= 0 && game.board[boardIndex(p.column + dx, dy)] != 0) {
            game.playing = false;
        }
    }
}

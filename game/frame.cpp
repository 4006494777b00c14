// The per-frame rules: gravity, moves and turns, landing, full rows, score,
// speed, and the switch between playing and the attract state.
#include "game/game.h"

namespace {

struct Offset {
    int dx, dy;
};

Offset cellOf(const ShapeTable& table, int shape, int rotation, int cell) {
    const int i = shape * 32 + rotation * 8 + cell * 2;
    return {table[i], table[i + 1]};
}

bool insideBoard(int column, int row) {
    return column >= 0 && column < kColumns && row >= 0 && row < kRows;
}

// A probe below the bottom row (or anywhere outside the board) counts as
// nothing under the piece: it reads no memory. A piece in the bottom row lands
// through the bottom-row test in stepPiece instead.
bool supported(const FallingPiece& p) {
    for (int cell = 0; cell < 4; ++cell) {
        const Offset o = cellOf(ProbeTable, p.shape, p.rotation, cell);
        const int x = p.column + o.dx;
        const int y = p.row + o.dy;
        if (insideBoard(x, y) && game.board[boardIndex(x, y)] != 0) {
            return true;
        }
    }
    return false;
}

bool rowFull(int row) {
    for (int column = 0; column < kColumns; ++column) {
        if (game.board[boardIndex(column, row)] == 0) {
            return false;
        }
    }
    return true;
}

// Speed from the score after a cleared row; thresholds are strict. Each value
// is the float base speed times the factor, rounded to float.
void raiseSpeed(std::int32_t score) {
    struct Step {
        std::int32_t above;
        float factor;
    };
    static constexpr Step steps[] = {
        {2000, 10.0f}, {1800, 9.0f}, {1600, 8.0f}, {1400, 7.0f}, {1200, 6.0f},
        {1000, 5.0f},  {800, 4.0f},  {600, 3.0f},  {400, 2.0f},  {200, 1.5f},
    };
    for (const Step& s : steps) {
        if (score > s.above) {
            game.speed = kBaseSpeed * s.factor;
            return;
        }
    }
}

} // namespace

void gameFrame(FramePicture& shown) {
    shown.attract = !game.playing;
    shown.pieceCells = 0;
    if (game.playing) {
        playingFrame(shown);
    } else {
        attractFrame(shown);
    }
    shown.score = game.score;
    // Input is read last, so a key acts on the next frame.
    handleInput();
}

void handleInput() {
    if (!game.playing) {
        if (KeyState[kVkF1]) {
            game.playing = true;
            resetGame();
        }
        return;
    }
    // Arrow entries are cleared when consumed: one key-down, one move or turn.
    if (KeyState[kVkLeft]) {
        game.moveRequest = -1;
        KeyState[kVkLeft] = 0;
    }
    if (KeyState[kVkRight]) {
        game.moveRequest = 1;
        KeyState[kVkRight] = 0;
    }
    if (KeyState[kVkUp]) {
        game.rotateRequest = 1;
        KeyState[kVkUp] = 0;
    }
    game.fastDrop = KeyState[kVkDown] != 0;
    if (KeyState[kVkEscape]) {
        game.playing = false;
    }
}

void attractFrame(FramePicture& shown) {
    shown.board = game.board;
}

void playingFrame(FramePicture& shown) {
    bool searchRows;
    if (game.pendingRow >= 0) {
        // The piece neither moves nor is drawn while a cleared row closes up.
        collapseRow();
        searchRows = true;
    } else {
        searchRows = stepPiece(shown);
    }
    shown.board = game.board;
    // After the board is taken for the picture, so rows completed this frame
    // are seen full once.
    if (searchRows) {
        findFullRow();
    }
}

bool stepPiece(FramePicture& shown) {
    FallingPiece& p = game.piece;
    bool landed = false;
    bool due = false;

    const float increment = game.fastDrop ? 0.5f : game.speed;
    p.fallAccumulator = p.fallAccumulator + increment;
    if (p.fallAccumulator >= 0.0f) {
        due = true;
        // Support is judged where the piece stands before this frame's move.
        landed = supported(p);
    }

    moveRotate();
    game.moveRequest = 0;
    game.rotateRequest = 0;

    for (int cell = 0; cell < 4; ++cell) {
        const Offset o = cellOf(PieceTable, p.shape, p.rotation, cell);
        shown.piece[cell] = {p.column + o.dx, p.row + o.dy, p.fallAccumulator, p.colour};
        if (due && p.row + o.dy >= kRows - 1) {
            landed = true;
        }
    }
    shown.pieceCells = 4;
    // Support was judged before the move. A move or turn in a due frame can
    // put the piece right above settled cells; stepping down would then sink
    // it into them and the landing would overwrite them. It settles here
    // instead.
    if (due && !landed && supported(p)) {
        landed = true;
    }

    if (landed) {
        // The piece settles where it is after the move, at its current row.
        for (int cell = 0; cell < 4; ++cell) {
            const Offset o = cellOf(PieceTable, p.shape, p.rotation, cell);
            const int x = p.column + o.dx;
            const int y = p.row + o.dy;
            if (insideBoard(x, y)) {
                game.board[boardIndex(x, y)] = p.colour;
            }
        }
        game.score += 1;
        spawnPiece();
        return true;
    }
    if (due) {
        p.fallAccumulator = p.fallAccumulator - 1.0f;
        p.row += 1;
    }
    return false;
}

void moveRotate() {
    const FallingPiece& p = game.piece;
    const int newRotation = (p.rotation + game.rotateRequest) % 4;
    int newColumn = p.column + game.moveRequest;

    // Push the piece back inside the walls instead of refusing the turn.
    for (int cell = 0; cell < 4; ++cell) {
        const int x = newColumn + cellOf(PieceTable, p.shape, newRotation, cell).dx;
        if (x >= kColumns) {
            newColumn += (kColumns - 1) - x;
        } else if (x < 0) {
            newColumn -= x;
        }
    }

    // Move and turn are taken or refused together. Cells above the top row
    // always fit.
    for (int cell = 0; cell < 4; ++cell) {
        const Offset o = cellOf(PieceTable, p.shape, newRotation, cell);
        const int x = newColumn + o.dx;
        const int y = p.row + o.dy;
        if (y > kRows - 1 || x < 0 || x > kColumns - 1) {
            return;
        }
        if (y >= 0 && game.board[boardIndex(x, y)] != 0) {
            return;
        }
    }
    game.piece.rotation = newRotation;
    game.piece.column = newColumn;
}

void findFullRow() {
    for (int row = kRows - 1; row >= 0; --row) {
        if (!rowFull(row)) {
            continue;
        }
        game.score += 10;
        raiseSpeed(game.score);
        for (int column = 0; column < kColumns; ++column) {
            game.board[boardIndex(column, row)] = 0;
        }
        game.pendingRow = static_cast<std::int16_t>(row);
        return;
    }
}

void collapseRow() {
    // Only rows above the cleared one move down; a cleared top row just stays
    // empty.
    for (int row = game.pendingRow; row > 0; --row) {
        for (int column = 0; column < kColumns; ++column) {
            game.board[boardIndex(column, row)] = game.board[boardIndex(column, row - 1)];
        }
    }
    for (int column = 0; column < kColumns; ++column) {
        game.board[boardIndex(column, 0)] = 0;
    }
    game.pendingRow = -1;
}

// The seam between the game rules and whatever draws them.
//
// gameFrame() calls these five operations in the order the rules require and
// hands each one what it draws: the board, the falling piece's cells, the
// score. A drawer needs no game state beyond what it is handed, so it draws
// exactly what the frame gave it. The game binds its GL renderer (whose
// overrides are the renderer's entry points, render/gl_frame_drawer.h); the
// simulator binds nothing, which leaves the do-nothing drawer in place; the
// tests bind a recorder. Called on the window thread only.
#pragma once

#include <cstdint>

#include "game/game.h"

class FrameDrawer {
  public:
    virtual ~FrameDrawer() = default;
    virtual void drawWell() = 0;
    // Every non-empty cell of `board`.
    virtual void drawBoard(const Board& board) = 0;
    // One cell of the falling piece at (column, row) drawn `fallAccumulator`
    // rows lower; row may be negative (above the well).
    virtual void drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                               std::uint8_t colour) = 0;
    // The attract screen over the well; its animation is the drawer's own.
    virtual void drawAttractScreen() = 0;
    // The score and the key help.
    virtual void drawScorePanel(std::int32_t score) = 0;
};

// Binds the drawer used by gameFrame() and returns the one bound before.
// nullptr binds a drawer that does nothing (the state at program start), so
// the frame routine never checks; a previous drawer reported as nullptr is
// that one, and binding it back restores it.
FrameDrawer* bindFrameDrawer(FrameDrawer* drawer);

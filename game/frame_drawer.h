// The seam between the game rules and whatever draws them.
//
// A frame's rules leave a FramePicture (game/game.h); drawFramePicture()
// hands it to a drawer in the order the rules draw in: the piece's cells,
// the well and the board while a game is in play; the well, the board and
// the attract screen between games; the score panel last. A drawer needs no
// game state beyond what it is handed, so it draws exactly what the frame
// showed. The game draws with its GL renderer (render/gl_frame_drawer.h); the
// tests hand a recorder. Called on the window thread only.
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

// Draws what one frame showed through `drawer`, in the rules' order.
void drawFramePicture(const FramePicture& picture, FrameDrawer& drawer);

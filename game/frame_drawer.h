// The seam between the game rules and whatever draws them.
//
// gameFrame() calls these five operations in the order the rules require; the
// game binds its GL renderer, the simulator and the tests bind nothing (draws
// are dropped) or a recorder. Called on the window thread only.
#pragma once

#include <cstdint>

class FrameDrawer {
  public:
    virtual ~FrameDrawer() = default;
    virtual void drawWell() = 0;
    virtual void drawBoard() = 0;
    // One cell of the falling piece at (column, row) drawn `fallAccumulator`
    // rows lower; row may be negative (above the well).
    virtual void drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                               std::uint8_t colour) = 0;
    virtual void drawAttractScreen() = 0;
    virtual void drawScorePanel() = 0;
};

// Binds the drawer used by gameFrame(); nullptr drops every draw. Returns the
// previous one.
FrameDrawer* bindFrameDrawer(FrameDrawer* drawer);

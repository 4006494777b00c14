// The seam between the game rules and whatever draws them.
//
// gameFrame() calls these five operations in the order the rules require. The
// game binds its GL renderer; the simulator binds nothing, which leaves the
// do-nothing drawer in place; the tests bind a recorder. Called on the window
// thread only.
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

// Binds the drawer used by gameFrame() and returns the one bound before.
// nullptr binds a drawer that does nothing (the state at program start), so
// the frame routine never checks; a previous drawer reported as nullptr is
// that one, and binding it back restores it.
FrameDrawer* bindFrameDrawer(FrameDrawer* drawer);

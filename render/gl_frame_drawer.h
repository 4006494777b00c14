// The game's drawing seam bound to the OpenGL renderer: each operation the
// frame routine asks for goes to the matching draw call of render/.
#pragma once

#include "game/frame_drawer.h"

class GlFrameDrawer final : public FrameDrawer {
  public:
    void drawWell() override;
    void drawBoard() override;
    void drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                       std::uint8_t colour) override;
    void drawAttractScreen() override;
    void drawScorePanel() override;
};

// The one GL drawer; initScene() binds it.
GlFrameDrawer& glFrameDrawer();

#include "render/gl_frame_drawer.h"

#include "render/attract_screen.h"
#include "render/play_field.h"
#include "render/stroke_font.h"

void GlFrameDrawer::drawWell() {
    ::drawWell();
}

void GlFrameDrawer::drawBoard() {
    ::drawBoard();
}

void GlFrameDrawer::drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                                  std::uint8_t colour) {
    ::drawPieceCell(column, row, fallAccumulator, colour);
}

void GlFrameDrawer::drawAttractScreen() {
    ::drawAttractScreen();
}

void GlFrameDrawer::drawScorePanel() {
    ::drawScorePanel();
}

GlFrameDrawer& glFrameDrawer() {
    static GlFrameDrawer drawer;
    return drawer;
}

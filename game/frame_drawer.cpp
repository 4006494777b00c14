#include "game/frame_drawer.h"

void drawFramePicture(const FramePicture& picture, FrameDrawer& drawer) {
    // In play the piece is drawn as the frame moves it, before the well.
    for (int cell = 0; cell < picture.pieceCells; ++cell) {
        const FramePicture::PieceCell& c = picture.piece[cell];
        drawer.drawPieceCell(c.column, c.row, c.fallAccumulator, c.colour);
    }
    drawer.drawWell();
    drawer.drawBoard(picture.board);
    if (picture.attract) {
        drawer.drawAttractScreen();
    }
    drawer.drawScorePanel(picture.score);
}

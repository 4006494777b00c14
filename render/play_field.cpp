/*
 * Builds the well and the cells as immediate-mode boxes. drawShadedBox only emits vertices, so
 * drawWell wraps three calls to it in one GL_QUADS. drawOutlinedCube opens its own primitives: a
 * solid box in the current colour, then its white edges through wide_lines. drawPieceCell and
 * drawBoard both place a cell by column and row from the well's top-left inner corner, which is x
 * = kLeft + kWall = -6.5 and y = kTop = 6. Cells are 0.95 wide and 0.5 tall, so ten columns end at
 * x = 3.0 and twenty-two rows end at y = -5.0.
 */
#include "render/play_field.h"

#include <GL/gl.h>

#include "game/game.h"
#include "render/gl_frame_drawer.h"
#include "render/wide_lines.h"

namespace {

// The per-face shading factors of drawShadedBox, as 32-bit floats.
constexpr float kSideShade = 0.8f;
constexpr float kFrontShade = 0.9f;

// One corner in colour (r, g, b). Every vertex of a primitive carries its
// colour: the browser's GL emulation lays its vertices out by what the first
// one was given, so a colour set for some vertices only would garble them.
void colouredVertex(float r, float g, float b, float x, float y, float z) {
    // The colour comes first because glVertex3f takes whatever colour is current.
    glColor3f(r, g, b);
    glVertex3f(x, y, z);
}

} // namespace

void drawShadedBox(float x0, float y0, float x1, float y1, float z0, float z1, float r, float g,
                   float b) {
    // The first two quads are the y0 and y1 faces in the full colour.
    colouredVertex(r, g, b, x0, y0, z0);
    colouredVertex(r, g, b, x0, y0, z1);
    colouredVertex(r, g, b, x1, y0, z1);
    colouredVertex(r, g, b, x1, y0, z0);
    colouredVertex(r, g, b, x0, y1, z0);
    colouredVertex(r, g, b, x0, y1, z1);
    colouredVertex(r, g, b, x1, y1, z1);
    colouredVertex(r, g, b, x1, y1, z0);

    // These two quads are the x0 and x1 faces, darkened to 0.8.
    const float sr = kSideShade * r, sg = kSideShade * g, sb = kSideShade * b;
    colouredVertex(sr, sg, sb, x0, y0, z0);
    colouredVertex(sr, sg, sb, x0, y0, z1);
    colouredVertex(sr, sg, sb, x0, y1, z1);
    colouredVertex(sr, sg, sb, x0, y1, z0);
    colouredVertex(sr, sg, sb, x1, y0, z0);
    colouredVertex(sr, sg, sb, x1, y0, z1);
    colouredVertex(sr, sg, sb, x1, y1, z1);
    colouredVertex(sr, sg, sb, x1, y1, z0);

    // These two quads are the z0 and z1 faces, at 0.9.
    const float fr = kFrontShade * r, fg = kFrontShade * g, fb = kFrontShade * b;
    colouredVertex(fr, fg, fb, x0, y0, z0);
    colouredVertex(fr, fg, fb, x1, y0, z0);
    colouredVertex(fr, fg, fb, x1, y1, z0);
    colouredVertex(fr, fg, fb, x0, y1, z0);
    colouredVertex(fr, fg, fb, x0, y0, z1);
    colouredVertex(fr, fg, fb, x1, y0, z1);
    colouredVertex(fr, fg, fb, x1, y1, z1);
    colouredVertex(fr, fg, fb, x0, y1, z1);
}

void GlFrameDrawer::drawWell() {
    using namespace well;
    // innerLeft is -6.6 and innerRight is 3.1. Each wall therefore stops 0.1 short of the cell
    // area, which spans -6.5 to 3.0.
    const float innerLeft = kLeft + kWall - kGap;
    const float innerRight = kRight - kWall + kGap;
    glBegin(GL_QUADS);
    // The right wall's corners are given as kRight then innerRight, with x0 greater than x1.
    // initScene turns face culling off, so the box draws whichever way its quads wind.
    drawShadedBox(kLeft, kBottom, innerLeft, kTop, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f);
    drawShadedBox(kRight, kBottom, innerRight, kTop, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f);
    // The floor runs from y = -5.1 down to -6, leaving the same 0.1 gap below the lowest cells at
    // -5.0. It spans the full width between the walls' inner faces.
    drawShadedBox(innerLeft, kBottom + kWall - kGap, innerRight, kBottom, -0.5f, 0.5f, 1.0f, 0.0f,
                  0.0f);
    glEnd();
}

void drawOutlinedCube(float x0, float y0, float x1, float y1, float z0, float z1) {
    // The box's faces, in this order: z0, z1, y1, y0, x0, x1, all in the colour the caller set.
    glBegin(GL_QUADS);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y0, z0);
    glVertex3f(x0, y0, z0);

    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x0, y0, z1);

    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y1, z0);

    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x0, y0, z0);

    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y0, z0);

    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y0, z0);
    glEnd();

    // The outlines leave the current colour white, so every caller must set a cell's colour again
    // before each cube, as drawBoard does per cell.
    glColor3f(1.0f, 1.0f, 1.0f);
    // This matches the width beginFrame sets, so the width never really changes while the frame is
    // being drawn.
    wide_lines::setWidth(3.0f);

    // The z0 rectangle, then across to the z1 rectangle and round it.
    wide_lines::begin(GL_LINE_STRIP);
    wide_lines::vertex(x0, y1, z0);
    wide_lines::vertex(x1, y1, z0);
    wide_lines::vertex(x1, y0, z0);
    wide_lines::vertex(x0, y0, z0);
    wide_lines::vertex(x0, y1, z0);
    wide_lines::vertex(x0, y1, z1);
    wide_lines::vertex(x1, y1, z1);
    wide_lines::vertex(x1, y0, z1);
    wide_lines::vertex(x0, y0, z1);
    wide_lines::vertex(x0, y1, z1);
    wide_lines::end();

    // The three depth edges the strip did not cover.
    wide_lines::begin(GL_LINES);
    // The strip already drew the depth edge at (x0, y1). These pairs add the edges at (x0, y0),
    // (x1, y0) and (x1, y1).
    wide_lines::vertex(x0, y0, z0);
    wide_lines::vertex(x0, y0, z1);
    wide_lines::vertex(x1, y0, z0);
    wide_lines::vertex(x1, y0, z1);
    wide_lines::vertex(x1, y1, z0);
    wide_lines::vertex(x1, y1, z1);
    wide_lines::end();
}

void GlFrameDrawer::drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                                  std::uint8_t colour) {
    using namespace well;
    const Rgb& c = cellColour(colour);
    glColor3f(c.r, c.g, c.b);
    // Worked out in double and stored as float: the bottom edge of row
    // (row + fallAccumulator).
    const double x = column * kCellWidth + static_cast<double>(kWall) + static_cast<double>(kLeft);
    const double y = static_cast<double>(kTop) - kCellHeight * row - kCellHeight -
                     kCellHeight * static_cast<double>(fallAccumulator);
    const float x0 = static_cast<float>(x);
    const float y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + kCellWidth);
    const float y1 = static_cast<float>(y + kCellHeight);
    drawOutlinedCube(x0, y0, x1, y1, -0.5f, 0.5f);
}

void GlFrameDrawer::drawBoard(const Board& board) {
    using namespace well;
    // Running float sums, column by column from the top-left cell.
    const float cellWidth = static_cast<float>(kCellWidth);
    const float cellHeight = static_cast<float>(kCellHeight);
    // x starts at -6.5 and y at 5.5; each step adds or subtracts one cell size rather than
    // multiplying by the index.
    const float firstX = kLeft + kWall;
    const float firstY = kTop - cellHeight;
    float x = firstX;
    for (int column = 0; column < kColumns; ++column) {
        float y = firstY;
        for (int row = 0; row < kRows; ++row) {
            // A zero cell is empty and is skipped, but the running y still moves down a row.
            const std::uint8_t cell = board[boardIndex(column, row)];
            if (cell != 0) {
                const Rgb& c = cellColour(cell);
                glColor3f(c.r, c.g, c.b);
                drawOutlinedCube(x, y, x + cellWidth, y + cellHeight, -0.5f, 0.5f);
            }
            y -= cellHeight;
        }
        x += cellWidth;
    }
}

// The play field in 3D: the well's geometry and the boxes that the well, the
// settled cells and the falling piece are built of.
//
// GlFrameDrawer's drawWell, drawBoard and drawPieceCell (render/
// gl_frame_drawer.h, defined in play_field.cpp) draw with these on the window
// thread, after beginFrame() has set the camera, turned lighting, blending and
// texturing off and depth testing on. Immediate mode only: every vertex is a
// glVertex3f, every colour a glColor3f, no normals or texture coordinates.
#pragma once

// Well geometry in world units. The background panel shares left, right,
// bottom and top.
namespace well {
inline constexpr float kLeft = -7.5f;
inline constexpr float kRight = 4.0f;
inline constexpr float kBottom = -6.0f;
inline constexpr float kTop = 6.0f;
inline constexpr float kWall = 1.0f;
inline constexpr float kGap = 0.1f;
// 9.5 units over 10 columns and 11 units over 22 rows, worked out in double
// precision as the falling cells' coordinates are.
inline constexpr double kCellWidth = (kRight - kLeft - 2.0 * kWall) * 0.1;
inline constexpr double kCellHeight = (kTop - kBottom - kWall) * (1.0 / 22.0);
} // namespace well

// The 24 vertices of a box's six faces: y faces in (r, g, b), x faces at 0.8
// and z faces at 0.9 of it. Only between glBegin(GL_QUADS) and glEnd.
void drawShadedBox(float x0, float y0, float x1, float y1, float z0, float z1, float r, float g,
                   float b);

// A box in the current colour with white outlines on all twelve edges.
// Leaves the current colour white and the line width at 3.
void drawOutlinedCube(float x0, float y0, float x1, float y1, float z0, float z1);

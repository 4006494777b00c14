#include "render/wide_lines.h"

#include <cmath>
#include <vector>

#ifndef GL_ALIASED_LINE_WIDTH_RANGE
#define GL_ALIASED_LINE_WIDTH_RANGE 0x846E
#endif

namespace wide_lines {
namespace {

// A vertex after the projection, in normalised device coordinates.
struct Point {
    float x, y, z;
};

// What the lines being drawn need: the width set, the widest line the
// context draws (0: unknown, so lines stay lines), and, between begin() and
// end() of lines turned into quads, the transform and the points caught.
struct Pen {
    float width = 1.0f;
    float widest = 0.0f;
    GLenum mode = GL_LINES;
    bool quads = false;
    float matrix[16] = {};      // projection times model-view, column-major
    float halfViewport[2] = {}; // pixels from the viewport's centre to its edges
    std::vector<Point> points;
};

Pen pen;

// c = a * b for column-major 4 x 4 matrices.
void multiply(const float* a, const float* b, float* c) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            c[column * 4 + row] = sum;
        }
    }
}

Point project(float x, float y, float z) {
    const float* m = pen.matrix;
    const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    return {cx / cw, cy / cw, cz / cw};
}

// One segment as the quad GL's aliased wide line fills: the line moved half
// its width up and down when it runs more across than up the screen, left
// and right otherwise.
void quad(const Point& a, const Point& b) {
    const float dx = (b.x - a.x) * pen.halfViewport[0];
    const float dy = (b.y - a.y) * pen.halfViewport[1];
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    const float half = pen.width / 2.0f;
    float ox = 0.0f, oy = 0.0f;
    if (std::fabs(dx) >= std::fabs(dy)) {
        oy = half / pen.halfViewport[1];
    } else {
        ox = half / pen.halfViewport[0];
    }
    glVertex3f(a.x - ox, a.y - oy, a.z);
    glVertex3f(b.x - ox, b.y - oy, b.z);
    glVertex3f(b.x + ox, b.y + oy, b.z);
    glVertex3f(a.x + ox, a.y + oy, a.z);
}

// The points caught since begin(), drawn as quads straight in device
// coordinates (both matrices the identity for the while).
void drawQuads() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    const std::size_t count = pen.points.size();
    if (pen.mode == GL_LINE_STRIP) {
        for (std::size_t i = 1; i < count; ++i) {
            quad(pen.points[i - 1], pen.points[i]);
        }
    } else {
        for (std::size_t i = 1; i < count; i += 2) {
            quad(pen.points[i - 1], pen.points[i]);
        }
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

void detectWidestLine() {
    // Errors left by earlier calls (the browser's GL refuses some of the
    // setup's hints) are taken off first, so that only this query's counts.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // A context that does not know the query leaves an error and the zeros.
    pen.widest = glGetError() == GL_NO_ERROR ? range[1] : 0.0f;
}

void setWidestLine(float pixels) {
    pen.widest = pixels;
}

void setWidth(float pixels) {
    pen.width = pixels;
    glLineWidth(pixels);
}

void begin(GLenum mode) {
    pen.mode = mode;
    pen.quads = pen.widest > 0.0f && pen.width > pen.widest;
    if (!pen.quads) {
        glBegin(mode);
        return;
    }
    float projection[16], modelView[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_VIEWPORT, viewport);
    multiply(projection, modelView, pen.matrix);
    pen.halfViewport[0] = static_cast<float>(viewport[2]) / 2.0f;
    pen.halfViewport[1] = static_cast<float>(viewport[3]) / 2.0f;
    pen.points.clear();
}

void vertex(float x, float y, float z) {
    if (!pen.quads) {
        glVertex3f(x, y, z);
        return;
    }
    pen.points.push_back(project(x, y, z));
}

void end() {
    if (!pen.quads) {
        glEnd();
        return;
    }
    drawQuads();
}

} // namespace wide_lines

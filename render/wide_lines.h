// Lines as the frame draws them: the cells' outlines three pixels wide, the
// score's strokes two, the help text one. Most GL contexts draw such lines
// themselves, but WebGL draws every line one pixel wide whatever width is
// asked. Where the context cannot draw the width set, each segment becomes a
// quad that covers what GL's own wide line would (the line's width across
// its shorter axis, at the depths of its ends); where it can, these are the
// plain GL lines they always were, so such a context's pixels do not change.
#pragma once

#include <GL/gl.h>

namespace wide_lines {

// Reads the widest line the current context draws; until then, and where
// the context will not say, every line is a GL line.
void detectWidestLine();
// Takes the context's widest line to be `pixels` (0: unknown), for tests
// that draw the quads on a context that could draw the lines.
void setWidestLine(float pixels);

// glLineWidth, remembered for the lines that follow.
void setWidth(float pixels);

// glBegin/glVertex3f/glEnd for GL_LINES and GL_LINE_STRIP, in the current
// colour, matrices and depth test.
void begin(GLenum mode);
void vertex(float x, float y, float z);
void end();

} // namespace wide_lines

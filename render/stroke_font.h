// The vector font of the score panel and the key help: glyphs of straight
// segments on a 4 x 4 grid, drawn as GL_LINES in the current colour and line
// width. Window thread only, inside a frame. The score panel that uses it is
// GlFrameDrawer::drawScorePanel() (render/gl_frame_drawer.h), defined in
// stroke_font.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct StrokeFont {
    // Glyph coordinates run X 0..4 to the right and Y 0 (top) ..4 (baseline)
    // downwards. A glyph's segment list is (X1, Y1, X2, Y2) quadruples closed
    // by a single value of kEnd or below.
    static constexpr float kEnd = -999.0f;
    static constexpr float kEndBelow = -100.0f;

    // The segment list of `ch`; null for codes without one (below 32, above
    // 90, and the space, which is handled by code).
    static const float* glyph(char ch);

    // Draws `ch` with its bottom-left corner at (x, y) on the plane z = 0,
    // scaled by sx and sy; returns its width in glyph units (1 for the space,
    // 0 for codes without a glyph and for empty glyphs).
    static float drawGlyph(char ch, float x, float y, float sx, float sy);
    // drawStringScaled with sx = sy = size.
    static void drawString(const char* text, float x, float y, float size);
    // Glyph by glyph; each advances by sx times its width plus one.
    static void drawStringScaled(const char* text, float x, float y, float sx, float sy);
};

// Room for any int32 printed with "%06d": a sign, ten digits and the
// terminator. Scores only grow, but the buffer does not depend on that.
inline constexpr std::size_t kScoreTextSize = 12;
// Writes `score` as "%06d" into `text`.
void formatScore(std::int32_t score, char (&text)[kScoreTextSize]);

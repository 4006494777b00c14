#include "render/texture_font.h"

#include <GL/gl.h>

namespace {

// Atlas geometry in texture coordinates: the texture is 256 x 256 texels with
// the 256 x 204 image in its top rows, cells of 32 x 34 texels, of which a
// glyph uses 31 x 33 so that linear filtering at its border only reaches the
// black (transparent) guard column and row.
constexpr int kCellsPerRow = 8;
constexpr float kCellS = 32.0f / 256.0f;
constexpr float kCellT = 34.0f / 256.0f;
constexpr float kGlyphS = 31.0f / 256.0f;
constexpr float kGlyphT = 33.0f / 256.0f;

void drawQuadGl(const GlyphQuad& quad) {
    glBegin(GL_QUADS);
    for (const GlyphVertex& v : quad) {
        glTexCoord2f(v.s, v.t);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
}

GlyphSink glyphSink = drawQuadGl;

} // namespace

GlyphSink bindGlyphSink(GlyphSink sink) {
    const GlyphSink previous = glyphSink;
    glyphSink = sink != nullptr ? sink : drawQuadGl;
    return previous == drawQuadGl ? nullptr : previous;
}

int TextureFont::glyphIndex(char ch) {
    const std::size_t i = kFontAlphabet.find(ch);
    return i == std::string_view::npos ? kNoGlyph : static_cast<int>(i);
}

int TextureFont::textGlyphIndex(char ch) {
    if (ch >= '0' && ch <= '9') {
        return kFirstDigitGlyph + (ch - '0');
    }
    const int index = glyphIndex(ch);
    return index == kNoGlyph ? kNoTextGlyph : index;
}

GlyphQuad TextureFont::glyphQuad(int index, float x, float y, float z, float size) {
    const int col = index % kCellsPerRow, row = index / kCellsPerRow;
    const float s0 = static_cast<float>(col) * kCellS;
    const float s1 = s0 + kGlyphS;
    // t = 1 is the image's top row; the cell's top edge is row * 34 texels
    // below it and the glyph reaches 33 texels further down.
    const float t1 = 1.0f - static_cast<float>(row) * kCellT;
    const float t0 = t1 - kGlyphT;
    const float h = size * 0.5f;
    return {{{s0, t0, x - h, y - h, z},
             {s1, t0, x + h, y - h, z},
             {s1, t1, x + h, y + h, z},
             {s0, t1, x - h, y + h, z}}};
}

int TextureFont::drawGlyph(char ch, float x, float y, float z, float size) {
    const int index = glyphIndex(ch);
    if (index != kNoGlyph) {
        glyphSink(glyphQuad(index, x, y, z, size));
    }
    return index;
}

void TextureFont::drawString(std::string_view text, float x, float y, float z, float size) {
    for (char ch : text) {
        (void)drawGlyph(ch, x, y, z, size);
        x += size;
    }
}

void TextureFont::drawText(std::string_view text, float x, float y, float z, float size) {
    for (char ch : text) {
        if (const int index = textGlyphIndex(ch); index != kNoTextGlyph) {
            glyphSink(glyphQuad(index, x, y, z, size));
        }
        x += size;
    }
}

// The bitmap font of the attract screen: 33 capitals and the ten digits in
// the font atlas texture (fontTexture, see scene.h), drawn as textured
// squares.
//
// Window thread only, with the atlas texture bound and texturing on; the
// glyphs take the current colour (the texture environment modulates).
#pragma once

#include <array>
#include <string_view>

// The characters that have a glyph, in atlas cell order: a character's glyph
// index is its position here. Cells run eight to a row from the top left.
inline constexpr std::string_view kFontAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.:-?()!";
// What drawGlyph returns for a character with no glyph (spaces, digits,
// lower case).
inline constexpr int kNoGlyph = 33;
// The digits 0 to 9 have the cells after the capitals' (glyph indices 33 to
// 42: the rest of the fifth row, then the sixth row). Only drawText() draws
// them: the title and the credits keep to the 33 capitals of drawGlyph().
inline constexpr int kFirstDigitGlyph = 33;
// What textGlyphIndex returns for a character with no glyph.
inline constexpr int kNoTextGlyph = -1;

// One corner of a glyph square: texture coordinate, then position.
struct GlyphVertex {
    float s, t;
    float x, y, z;
};
// A glyph square in drawing order: lower left, lower right, upper right,
// upper left (counter-clockwise as the camera sees it).
using GlyphQuad = std::array<GlyphVertex, 4>;

class TextureFont {
  public:
    // The glyph index of `ch`, or kNoGlyph.
    static int glyphIndex(char ch);
    // The glyph index of `ch` among the capitals and the digits, or
    // kNoTextGlyph.
    static int textGlyphIndex(char ch);
    // The square of side `size` centred on (x, y) at depth z that shows glyph
    // `index` (0..42): exactly the glyph's 31 x 33 texels of its cell.
    static GlyphQuad glyphQuad(int index, float x, float y, float z, float size);
    // Draws `ch` as glyphQuad() describes; draws nothing for a character
    // without a glyph. Returns the glyph index or kNoGlyph.
    static int drawGlyph(char ch, float x, float y, float z, float size);
    // Draws `text` from left to right, x being the centre of its first glyph.
    // Every character moves on by `size`, a space (no glyph) included.
    static void drawString(std::string_view text, float x, float y, float z, float size);
    // As drawString(), with the digits too: for the scores.
    static void drawText(std::string_view text, float x, float y, float z, float size);
};

// Where drawGlyph sends its squares. By default they go to GL as one
// GL_QUADS primitive each; a test may bind a recorder instead. Passing
// nullptr restores GL. Returns the sink that was bound before.
using GlyphSink = void (*)(const GlyphQuad& quad);
GlyphSink bindGlyphSink(GlyphSink sink);

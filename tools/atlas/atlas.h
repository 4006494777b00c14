// Draws the font atlas: 33 shaded capitals and the 10 digits after them in
// cells of 32 x 34 pixels, eight to a row, on black, and encodes it as a
// 24-bit bottom-up bitmap file.
#pragma once

#include <cstdint>
#include <vector>

namespace atlas {

inline constexpr int kAtlasWidth = 256;
inline constexpr int kAtlasHeight = 204; // six rows of cells
inline constexpr int kCellWidth = 32;
inline constexpr int kCellHeight = 34;
inline constexpr int kCellsPerRow = 8;
// A glyph keeps to the first 31 columns and 33 rows of its cell, so texture
// filtering at the glyph's border only ever reaches black.
inline constexpr int kGlyphWidth = 31;
inline constexpr int kGlyphHeight = 33;

// RGB pixels, three bytes each, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

Image renderAtlas();

// The whole bitmap file: 14-byte file header, 40-byte info header, then the
// rows bottom first in blue, green, red order.
std::vector<std::uint8_t> encodeBmp(const Image& image);

} // namespace atlas

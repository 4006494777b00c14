// Draws the program's icon: the atlas's letter D on a bevelled block like
// one of the game's cells, square and opaque, at any size.
#pragma once

#include "tools/atlas/glyphs.h"

#include <cstdint>
#include <vector>

namespace icon {

// RGBA pixels, four bytes each (red, green, blue, alpha), top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

inline constexpr char kLetter = 'D';

// A place on the icon as fractions of its width and height: (0, 0) is the
// top left corner, (1, 1) the bottom right one.
struct Spot {
    double u, v;
};

// Where the point p of the letter's design space (tools/atlas/glyphs.h) lands.
Spot letterSpot(atlas::Point p);

// The icon at size x size pixels, every one opaque. Each pixel is the mean of
// 4 x 4 samples, so edges stay smooth at small sizes.
Image drawIcon(int size);

} // namespace icon

// The outlines of the font atlas's 33 capitals, as strokes of a round pen.
#pragma once

#include <string_view>
#include <vector>

namespace atlas {

// Glyph design space: x from 0 (left) to 6 (right), y from 0 (baseline) to 8
// (cap height), y pointing up. The pen is round, so every stroke end and every
// corner comes out rounded.
struct Point {
    double x, y;
};

// One pen stroke: the pen is put down at the first point and dragged through
// the others. A stroke of one point is a dot.
using Stroke = std::vector<Point>;
using Glyph = std::vector<Stroke>;

// The characters of the atlas in cell order, eight cells to a row.
inline constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.:-?()!";

// The strokes of character `ch`; empty when it is not in kAlphabet.
Glyph glyphOutline(char ch);

} // namespace atlas

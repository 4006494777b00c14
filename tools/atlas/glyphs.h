// The outlines of the font atlas's 33 capitals and 10 digits, as strokes of
// a round pen.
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

// The characters of the atlas in cell order, eight cells to a row: the
// capitals' alphabet, then the digits in the cells after it. The capitals
// keep the cells they always had, so adding the digits changed no pixel of
// theirs.
inline constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.:-?()!";
inline constexpr std::string_view kDigits = "0123456789";

// The strokes of character `ch`; empty when it is in neither.
Glyph glyphOutline(char ch);

} // namespace atlas

/*
 * Turns each atlas character into pen strokes in the 0..6 by 0..8 design space. A Path collects
 * points from straight moves and arcs and converts implicitly to a Stroke, so each case in
 * glyphOutline can chain calls and return the result inside a Glyph's braces. The helpers from,
 * dot and roundO build shared pieces: roundO gives the stadium that both O and Q use. Characters
 * without a case get an empty glyph.
 */
#include "tools/atlas/glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace atlas {
namespace {

// Builds a stroke from straight moves and elliptic arcs.
class Path {
  public:
    Path& to(double x, double y) {
        points_.push_back({x, y});
        return *this;
    }
    // Arc around (cx, cy) with radii rx, ry from angle `from` to angle `to`
    // (degrees, 0 = right, 90 = up), in whichever direction they give.
    Path& arc(double cx, double cy, double rx, double ry, double from, double to) {
        // One point per 5 degrees, with at least two segments. For example, an arc from 0 to 180
        // takes 36 steps and 37 points, while an arc of 4 degrees would give 0 and is raised to 2.
        const int steps = std::max(2, static_cast<int>(std::abs(to - from) / 5.0));
        for (int i = 0; i <= steps; ++i) {
            // i = 0 lands exactly on `from` and i = steps on `to`. So an arc that starts where the
            // last move ended repeats that point, and the zero-length segment this makes is
            // handled in atlas.cpp by its len2 > 0 test.
            const double a = (from + (to - from) * i / steps) * std::numbers::pi / 180.0;
            points_.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        return *this;
    }
    operator Stroke() const { return points_; }

  private:
    Stroke points_;
};

Path from(double x, double y) {
    return Path().to(x, y);
}
// A dot a little fuller than the pen, so full stops read at small sizes.
Stroke dot(double x, double y) {
    // A closed square of side 0.6 traced around the centre. For example, dot(3, 0.5) runs from
    // corner (2.7, 0.2) around to (3.3, 0.8) and back to (2.7, 0.2).
    return from(x - 0.3, y - 0.3)
        .to(x + 0.3, y - 0.3)
        .to(x + 0.3, y + 0.3)
        .to(x - 0.3, y + 0.3)
        .to(x - 0.3, y - 0.3);
}

// The round letters share one shape: a stadium 6 wide and 8 high whose ends
// are half circles of radius 3 centred at y = 5 and y = 3.
Stroke roundO() {
    // Goes from (6, 3) up to (6, 5), over the top half circle anticlockwise to (0, 5), down to (0,
    // 3), then under the bottom half back to (6, 3). The outline therefore closes on its start.
    return from(6, 3).to(6, 5).arc(3, 5, 3, 3, 0, 180).to(0, 3).arc(3, 3, 3, 3, 180, 360);
}

} // namespace

Glyph glyphOutline(char ch) {
    switch (ch) {
    case 'A':
        // Going from 180 down to 0 passes 90, so the arc bows over the top (y = 8) from the left
        // leg to the right one. The second stroke is the crossbar at y = 3.
        return {from(0, 0).to(0, 5).arc(3, 5, 3, 3, 180, 0).to(6, 0), from(0, 3).to(6, 3)};
    case 'B':
        return {from(0, 0).to(0, 8).to(3.5, 8).arc(3.5, 6.1, 2.2, 1.9, 90, -90).to(0, 4.2),
                from(3.5, 4.2).arc(3.7, 2.1, 2.3, 2.1, 90, -90).to(0, 0)};
    case 'C':
        return {from(5.6, 6.6).arc(3, 5, 3, 3, 30, 180).to(0, 3).arc(3, 3, 3, 3, 180, 330)};
    case 'D':
        return {from(0, 0)
                    .to(0, 8)
                    .to(3, 8)
                    .arc(3, 5, 3, 3, 90, 0)
                    .to(6, 3)
                    .arc(3, 3, 3, 3, 0, -90)
                    .to(0, 0)};
    case 'E':
        return {from(6, 8).to(0, 8).to(0, 0).to(6, 0), from(0, 4).to(4.5, 4)};
    case 'F':
        return {from(6, 8).to(0, 8).to(0, 0), from(0, 4).to(4.5, 4)};
    case 'G':
        return {from(5.6, 6.6)
                    .arc(3, 5, 3, 3, 30, 180)
                    .to(0, 3)
                    .arc(3, 3, 3, 3, 180, 360)
                    .to(6, 3.8)
                    .to(3.5, 3.8)};
    case 'H':
        return {from(0, 0).to(0, 8), from(6, 0).to(6, 8), from(0, 4).to(6, 4)};
    case 'I':
        return {from(3, 0).to(3, 8), from(1, 8).to(5, 8), from(1, 0).to(5, 0)};
    case 'J':
        return {from(2.5, 8).to(6, 8).to(6, 3).arc(3, 3, 3, 3, 0, -180)};
    case 'K':
        return {from(0, 0).to(0, 8), from(6, 8).to(0, 3), from(2.2, 4.8).to(6, 0)};
    case 'L':
        return {from(0, 8).to(0, 0).to(6, 0)};
    case 'M':
        return {from(0, 0).to(0, 8).to(3, 3.8).to(6, 8).to(6, 0)};
    case 'N':
        return {from(0, 0).to(0, 8).to(6, 0).to(6, 8)};
    case 'O':
        return {roundO()};
    case 'P':
        return {from(0, 0).to(0, 8).to(3.5, 8).arc(3.5, 5.9, 2.5, 2.1, 90, -90).to(0, 3.8)};
    case 'Q':
        return {roundO(), from(3.6, 2.4).to(6, 0)};
    case 'R':
        return {from(0, 0).to(0, 8).to(3.5, 8).arc(3.5, 5.9, 2.5, 2.1, 90, -90).to(0, 3.8),
                from(3, 3.8).to(6, 0)};
    case 'S':
        return {from(5.7, 6.7).arc(3, 6, 2.8, 2, 20, 270).arc(3, 2, 3, 2, 90, -160)};
    case 'T':
        return {from(0, 8).to(6, 8), from(3, 8).to(3, 0)};
    case 'U':
        return {from(0, 8).to(0, 3).arc(3, 3, 3, 3, 180, 360).to(6, 8)};
    case 'V':
        return {from(0, 8).to(3, 0).to(6, 8)};
    case 'W':
        return {from(0, 8).to(1.5, 0).to(3, 5).to(4.5, 0).to(6, 8)};
    case 'X':
        return {from(0, 8).to(6, 0), from(6, 8).to(0, 0)};
    case 'Y':
        return {from(0, 8).to(3, 4).to(6, 8), from(3, 4).to(3, 0)};
    case 'Z':
        return {from(0, 8).to(6, 8).to(0, 0).to(6, 0)};
    case '.':
        return {dot(3, 0.5)};
    case ':':
        return {dot(3, 0.5), dot(3, 4.6)};
    case '-':
        return {from(1, 4).to(5, 4)};
    case '?':
        return {from(0, 5.5).arc(3, 5.5, 3, 2.5, 180, -50).to(3, 3.2).to(3, 2.6), dot(3, 0.5)};
    case '(':
        // With no starting move, the arc's first point begins the stroke. Going from 104 to 256
        // passes 180, so it bulges left, reaching x = 5.5 - 3.2 = 2.3.
        return {Path().arc(5.5, 4, 3.2, 4, 104, 256)};
    case ')':
        return {Path().arc(0.5, 4, 3.2, 4, 76, -76)};
    case '!':
        return {from(3, 8).to(3, 2.8), dot(3, 0.5)};
    // The digits are a little narrower than the round capitals, and the
    // zero has a stroke through it so it never reads as an O.
    case '0':
        return {from(5.2, 3)
                    .to(5.2, 5)
                    .arc(3, 5, 2.2, 3, 0, 180)
                    .to(0.8, 3)
                    .arc(3, 3, 2.2, 3, 180, 360),
                from(4.6, 6.4).to(1.4, 1.6)};
    case '1':
        return {from(1.2, 6.2).to(3.4, 8).to(3.4, 0), from(1.2, 0).to(5.6, 0)};
    case '2':
        return {from(0.3, 5.8).arc(3, 5.6, 2.7, 2.4, 175, -25).to(0, 0).to(6, 0)};
    case '3':
        return {from(0.4, 6.9).arc(3, 6.1, 2.6, 1.9, 150, -90).arc(3, 2.1, 3, 2.1, 90, -155)};
    case '4':
        return {from(4.4, 0).to(4.4, 8).to(0, 2.4).to(6, 2.4)};
    case '5':
        return {from(5.6, 8).to(0.6, 8).to(0.4, 4.4).arc(2.9, 2.7, 3.1, 2.7, 140, -150)};
    case '6':
        return {
            from(5.4, 7.2).arc(3, 4.4, 3, 3.6, 45, 180).to(0, 2.6).arc(3, 2.6, 3, 2.6, 180, 540)};
    case '7':
        return {from(0, 8).to(6, 8).to(2.2, 0)};
    case '8':
        // An arc from 0 to 360 ends on its start, so each stroke is a closed loop.
        return {Path().arc(3, 6.1, 2.5, 1.9, 0, 360), Path().arc(3, 2.2, 3, 2.2, 0, 360)};
    case '9':
        return {Path().arc(3, 5.4, 3, 2.6, 0, 360).to(6, 3.6).arc(3, 3.6, 3, 3.6, 0, -135)};
    default:
        // An empty glyph leaves its cell black. drawGlyph's nearestOffset keeps its huge starting
        // offset, whose squared length exceeds the pen's, so every pixel is skipped.
        return {};
    }
}

} // namespace atlas

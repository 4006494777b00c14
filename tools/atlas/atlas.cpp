#include "tools/atlas/atlas.h"

#include "base/bytes.h"
#include "tools/atlas/glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace atlas {
namespace {

// The seven shades, palest first.
struct Rgb {
    std::uint8_t r, g, b;
};
constexpr std::array<Rgb, 7> kShades = {{{0xE7, 0xC6, 0xE7},
                                         {0xE7, 0xA5, 0xE7},
                                         {0xE7, 0x84, 0xC6},
                                         {0xC6, 0x63, 0xA5},
                                         {0xA5, 0x42, 0x84},
                                         {0x84, 0x21, 0x63},
                                         {0x63, 0x00, 0x42}}};

// Pen radius and the placement of the design space (0..6 by 0..8, y up) in
// the cell's pixels (y down), chosen so the pen stays inside 31 x 33 and
// neighbouring letters, drawn touching cell to cell, keep a gap.
constexpr double kPen = 3.3;
constexpr double kLeft = 4.4, kRight = 26.6;
constexpr double kTop = 3.6, kBottom = 29.4;

struct Vec {
    double x, y;
};

Vec toPixels(Point p) {
    return {kLeft + p.x * (kRight - kLeft) / 6.0, kBottom - p.y * (kBottom - kTop) / 8.0};
}

// Offset from the nearest point of segment a-b to p.
Vec offsetFromSegment(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return {p.x - (a.x + t * dx), p.y - (a.y + t * dy)};
}

// Offset from the nearest point of any stroke of the glyph to p.
Vec nearestOffset(const std::vector<std::vector<Vec>>& strokes, Vec p) {
    Vec best{std::numeric_limits<double>::max(), 0};
    double bestD2 = std::numeric_limits<double>::max();
    for (const auto& s : strokes) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const Vec d = offsetFromSegment(p, s[i], s[i + 1 < s.size() ? i + 1 : i]);
            const double d2 = d.x * d.x + d.y * d.y;
            if (d2 < bestD2) {
                bestD2 = d2;
                best = d;
            }
        }
    }
    return best;
}

// Each stroke is a tube lit from the upper left and the front; the glyph also
// darkens from its top to its bottom. The two mix into one of the seven
// shades: no pixel gets an in-between colour.
int shadeAt(Vec offset, double down) {
    const double nx = offset.x / kPen, ny = -offset.y / kPen; // ny up
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    const double lx = -0.45, ly = 0.6, lz = 0.66; // towards the light
    const double lit = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double dark = 0.7 * down + 0.3 * (1.0 - lit);
    return std::clamp(static_cast<int>(dark * 7.0), 0, 6);
}

void drawGlyph(Image& image, const Glyph& glyph, int cellX, int cellY) {
    std::vector<std::vector<Vec>> strokes;
    double top = kBottom, bottom = kTop;
    for (const auto& s : glyph) {
        std::vector<Vec> px;
        for (const Point& p : s) {
            px.push_back(toPixels(p));
            top = std::min(top, px.back().y);
            bottom = std::max(bottom, px.back().y);
        }
        strokes.push_back(std::move(px));
    }
    top -= kPen;
    bottom += kPen;
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            const Vec centre{x + 0.5, y + 0.5};
            const Vec d = nearestOffset(strokes, centre);
            if (d.x * d.x + d.y * d.y > kPen * kPen) {
                continue;
            }
            const double down = std::clamp((centre.y - top) / (bottom - top), 0.0, 1.0);
            const Rgb c = kShades[shadeAt(d, down)];
            std::uint8_t* out =
                &image.rgb[3 * ((cellY + y) * static_cast<std::size_t>(image.width) + cellX + x)];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
}

using base::put16;
using base::put32;

} // namespace

Image renderAtlas() {
    Image image{kAtlasWidth, kAtlasHeight,
                std::vector<std::uint8_t>(3 * kAtlasWidth * kAtlasHeight, 0)};
    const std::string cells = std::string(kAlphabet) + std::string(kDigits);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int col = static_cast<int>(i) % kCellsPerRow,
                  row = static_cast<int>(i) / kCellsPerRow;
        drawGlyph(image, glyphOutline(cells[i]), col * kCellWidth, row * kCellHeight);
    }
    return image;
}

std::vector<std::uint8_t> encodeBmp(const Image& image) {
    // Rows of 24-bit pixels are padded to four bytes; 256 wide needs none.
    const std::uint32_t stride = (3 * image.width + 3) & ~3u;
    const std::uint32_t pixelBytes = stride * image.height;
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixelBytes); // file size
    put32(out, 0);               // reserved
    put32(out, 54);              // offset of the pixels
    put32(out, 40);              // info header size
    put32(out, image.width);
    put32(out, image.height); // positive: bottom row first
    put16(out, 1);            // planes
    put16(out, 24);           // bits per pixel
    put32(out, 0);            // no compression
    put32(out, pixelBytes);
    put32(out, 2835); // 72 dots per inch, both ways
    put32(out, 2835);
    put32(out, 0); // no palette
    put32(out, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = &image.rgb[3 * static_cast<std::size_t>(y) * image.width];
        for (int x = 0; x < image.width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        out.resize(out.size() + (stride - 3 * image.width), 0);
    }
    return out;
}

} // namespace atlas

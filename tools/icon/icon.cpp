#include "tools/icon/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace icon {
namespace {

struct Colour {
    double r, g, b;
};
Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scaled(Colour c, double f) {
    return {c.r * f, c.g * f, c.b * f};
}

// The block is blue like the game's colour-6 cells; its bevel is lit from
// the top left like the 3D cells seen from the front.
constexpr Colour kWhite = {1, 1, 1};
constexpr Colour kFace = {0.0, 0.0, 0.9};
constexpr Colour kBevelTop = {0.35, 0.35, 1.0};
constexpr Colour kBevelLeft = {0.2, 0.2, 0.95};
constexpr Colour kBevelRight = {0.0, 0.0, 0.65};
constexpr Colour kBevelBottom = {0.0, 0.0, 0.5};
// The letter takes the font atlas's shades, palest (lit) to darkest.
constexpr std::array<Colour, 7> kShades = {{{0xE7 / 255.0, 0xC6 / 255.0, 0xE7 / 255.0},
                                            {0xE7 / 255.0, 0xA5 / 255.0, 0xE7 / 255.0},
                                            {0xE7 / 255.0, 0x84 / 255.0, 0xC6 / 255.0},
                                            {0xC6 / 255.0, 0x63 / 255.0, 0xA5 / 255.0},
                                            {0xA5 / 255.0, 0x42 / 255.0, 0x84 / 255.0},
                                            {0x84 / 255.0, 0x21 / 255.0, 0x63 / 255.0},
                                            {0x63 / 255.0, 0x00 / 255.0, 0x42 / 255.0}}};

// The bevel's width and the letter's scale, both in fractions of the icon.
// The letter with its pen is 9.8 design units high and fills 0.58 of it.
constexpr double kBevel = 0.14;
constexpr double kScale = 0.0592;
constexpr double kPen = 0.9; // pen radius in design units
// The letter's shadow falls this far right and down on the face.
constexpr double kShadow = 0.025;
constexpr int kSamples = 4; // per pixel, in each direction

struct Vec {
    double x, y;
};

// The letter's strokes in design space, and how far the point (x, y) is from
// the nearest of them, as an offset (from the stroke to the point).
class Letter {
  public:
    Letter() {
        for (const atlas::Stroke& stroke : atlas::glyphOutline(kLetter)) {
            strokes_.emplace_back(stroke.begin(), stroke.end());
        }
    }
    Vec offset(double x, double y) const {
        Vec best{std::numeric_limits<double>::max(), 0};
        double bestD2 = std::numeric_limits<double>::max();
        for (const auto& s : strokes_) {
            for (std::size_t i = 0; i < s.size(); ++i) {
                const atlas::Point a = s[i], b = s[i + 1 < s.size() ? i + 1 : i];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double len2 = dx * dx + dy * dy;
                const double t =
                    len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
                const Vec d{x - (a.x + t * dx), y - (a.y + t * dy)};
                const double d2 = d.x * d.x + d.y * d.y;
                if (d2 < bestD2) {
                    bestD2 = d2;
                    best = d;
                }
            }
        }
        return best;
    }

  private:
    std::vector<std::vector<atlas::Point>> strokes_;
};

// Design space from a spot: the inverse of letterSpot().
atlas::Point designPoint(double u, double v) {
    return {3.0 + (u - 0.5) / kScale, 4.0 - (v - 0.5) / kScale};
}

// The pen as a tube lit from the upper left and the front, darkening from
// the letter's top to its bottom, as the atlas draws it.
Colour letterShade(Vec offset, double y) {
    const double nx = offset.x / kPen, ny = offset.y / kPen; // y up
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    const double lit = std::max(0.0, -0.45 * nx + 0.6 * ny + 0.66 * nz);
    const double down = std::clamp((8.0 + kPen - y) / (8.0 + 2 * kPen), 0.0, 1.0);
    const double dark = std::clamp(0.6 * down + 0.4 * (1.0 - lit), 0.0, 1.0) * 6.0;
    const int i = std::min(5, static_cast<int>(dark));
    return mix(kShades[i], kShades[i + 1], dark - i);
}

bool onPen(Vec offset) {
    return offset.x * offset.x + offset.y * offset.y <= kPen * kPen;
}

// The colour of one sample. `line` is the width of the white outlines.
Colour sampleAt(const Letter& letter, double u, double v, double line) {
    const double edge = std::min({u, v, 1.0 - u, 1.0 - v});
    if (edge < line) {
        return kWhite; // the block's outer outline
    }
    if (edge < kBevel - line / 2) {
        // The bevel side nearest to the sample.
        if (edge == v) {
            return kBevelTop;
        }
        if (edge == u) {
            return kBevelLeft;
        }
        return edge == 1.0 - u ? kBevelRight : kBevelBottom;
    }
    if (edge < kBevel + line / 2) {
        return kWhite; // the front face's outline
    }
    const atlas::Point p = designPoint(u, v);
    const Vec d = letter.offset(p.x, p.y);
    if (onPen(d)) {
        return letterShade(d, p.y);
    }
    const atlas::Point s = designPoint(u - kShadow, v - kShadow);
    return onPen(letter.offset(s.x, s.y)) ? scaled(kFace, 0.4) : kFace;
}

std::uint8_t toByte(double c) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

} // namespace

Spot letterSpot(atlas::Point p) {
    return {0.5 + (p.x - 3.0) * kScale, 0.5 - (p.y - 4.0) * kScale};
}

Image drawIcon(int size) {
    const Letter letter;
    // Outlines never thinner than a pixel, so they show at 16 x 16 too.
    const double line = std::max(0.016, 1.0 / size);
    Image image{size, size, std::vector<std::uint8_t>(4 * static_cast<std::size_t>(size) * size)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples) / size;
                    const double v = (y + (sy + 0.5) / kSamples) / size;
                    const Colour c = sampleAt(letter, u, v, line);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            const Colour mean = scaled(sum, 1.0 / (kSamples * kSamples));
            std::uint8_t* out = &image.rgba[4 * (static_cast<std::size_t>(y) * size + x)];
            out[0] = toByte(mean.r);
            out[1] = toByte(mean.g);
            out[2] = toByte(mean.b);
            out[3] = 255;
        }
    }
    return image;
}

} // namespace icon

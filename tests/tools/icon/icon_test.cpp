// The icon's drawing: every size square and opaque, the atlas's D where its
// outline says, a block lit from the top left, one picture at every size,
// and the window icon the game embeds is exactly this drawing.
#include "assets/resources.h"
#include "tools/icon/icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

struct Pixel {
    int r, g, b, a;
};

Pixel pixelAt(const icon::Image& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[4 * (std::size_t(y) * image.width + x)];
    return {p[0], p[1], p[2], p[3]};
}

// The pixel under a spot of the icon.
Pixel pixelAt(const icon::Image& image, icon::Spot s) {
    return pixelAt(image, static_cast<int>(s.u * image.width),
                   static_cast<int>(s.v * image.height));
}

// The letter is drawn in the atlas's pinks, whose red is never below 0x63
// and always above their green; the block is blue with no red on its face.
bool isLetter(Pixel p) {
    return p.r >= 0x63 && p.r > p.g;
}
bool isFace(Pixel p) {
    return p.r < 0x20 && p.g < 0x20 && p.b > 0x40;
}

TEST(IconDrawing, EverySizeIsSquareAndOpaque) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const icon::Image image = icon::drawIcon(size);
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        ASSERT_EQ(image.rgba.size(), 4u * size * size);
        int translucent = 0;
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
            translucent += image.rgba[i] != 255;
        }
        EXPECT_EQ(translucent, 0);
    }
}

TEST(IconDrawing, TheLetterFollowsTheAtlasOutline) {
    // Points on the D's strokes (glyph design space, tools/atlas/glyphs.cpp)
    // and points its outline leaves open: the bowl's middle and the corners
    // its rounded right side cuts off. A letter drawn mirrored, flipped or
    // misplaced fails one of them.
    const atlas::Point onStroke[] = {{0, 0}, {0, 4}, {0, 8}, {3, 8}, {6, 4}, {3, 0}};
    const atlas::Point offStroke[] = {{3, 4}, {6.3, 8.3}, {6.3, -0.3}, {2, 2}, {-2, 4}};
    for (int size : {32, 64, 256}) {
        SCOPED_TRACE(size);
        const icon::Image image = icon::drawIcon(size);
        for (const atlas::Point& p : onStroke) {
            const Pixel px = pixelAt(image, icon::letterSpot(p));
            EXPECT_TRUE(isLetter(px))
                << "(" << p.x << ", " << p.y << ") " << px.r << " " << px.g << " " << px.b;
        }
        for (const atlas::Point& p : offStroke) {
            const Pixel px = pixelAt(image, icon::letterSpot(p));
            EXPECT_TRUE(isFace(px))
                << "(" << p.x << ", " << p.y << ") " << px.r << " " << px.g << " " << px.b;
        }
    }
}

TEST(IconDrawing, TheLetterIsLitFromTheTopLeft) {
    // Along the stem, the top of the letter is paler than its foot.
    const icon::Image image = icon::drawIcon(256);
    const Pixel top = pixelAt(image, icon::letterSpot({0, 7.5}));
    const Pixel foot = pixelAt(image, icon::letterSpot({0, 0.5}));
    EXPECT_GT(top.r + top.g + top.b, foot.r + foot.g + foot.b + 60);
}

// The mean brightness (r + g + b) over a rectangle of fractions of the icon.
double meanBrightness(const icon::Image& image, double u0, double v0, double u1, double v1) {
    double sum = 0;
    int n = 0;
    for (int y = int(v0 * image.height); y < int(v1 * image.height); ++y) {
        for (int x = int(u0 * image.width); x < int(u1 * image.width); ++x) {
            const Pixel p = pixelAt(image, x, y);
            sum += p.r + p.g + p.b;
            ++n;
        }
    }
    return sum / n;
}

TEST(IconDrawing, TheBlockIsBevelledAndLitFromTheTopLeft) {
    // Bands in the middle of each bevel side, clear of the outlines and the
    // corner seams: top brightest, then left, right, bottom.
    const icon::Image image = icon::drawIcon(256);
    const double top = meanBrightness(image, 0.3, 0.04, 0.7, 0.1);
    const double left = meanBrightness(image, 0.04, 0.3, 0.1, 0.7);
    const double right = meanBrightness(image, 0.9, 0.3, 0.96, 0.7);
    const double bottom = meanBrightness(image, 0.3, 0.9, 0.7, 0.96);
    const double face = meanBrightness(image, 0.2, 0.2, 0.25, 0.8); // left of the letter
    EXPECT_GT(top, left + 20);
    EXPECT_GT(left, face + 20);
    EXPECT_GT(face, right + 20);
    EXPECT_GT(right, bottom + 20);
    // The white outline runs round the edge.
    for (const Pixel p : {pixelAt(image, 0, 128), pixelAt(image, 128, 0), pixelAt(image, 255, 128),
                          pixelAt(image, 128, 255)}) {
        EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
    }
}

TEST(IconDrawing, EverySizeShowsThePictureOfTheLargest) {
    // Inside the face, the largest icon averaged down to each smaller size
    // stays close to that size's own drawing, while the same comparison
    // against a mirrored drawing is far off. (The outlines are left out: they
    // are kept at least a pixel wide, so they are relatively wider when small.)
    const icon::Image large = icon::drawIcon(256);
    for (int size : {16, 32, 64, 128}) {
        SCOPED_TRACE(size);
        const icon::Image small = icon::drawIcon(size);
        const int k = 256 / size;
        const int from = size / 4, to = size - size / 4; // well inside the face
        double diff = 0, mirroredDiff = 0;
        for (int y = from; y < to; ++y) {
            for (int x = from; x < to; ++x) {
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    for (int dy = 0; dy < k; ++dy) {
                        for (int dx = 0; dx < k; ++dx) {
                            sum += large.rgba[4 * (std::size_t(y * k + dy) * 256 + x * k + dx) + c];
                        }
                    }
                    const double mean = sum / (k * k);
                    diff += std::abs(mean - small.rgba[4 * (std::size_t(y) * size + x) + c]);
                    mirroredDiff +=
                        std::abs(mean - small.rgba[4 * (std::size_t(y) * size + size - 1 - x) + c]);
                }
            }
        }
        const double samples = 3.0 * (to - from) * (to - from);
        std::printf("size %d: mean difference %.1f per channel (mirrored %.1f)\n", size,
                    diff / samples, mirroredDiff / samples);
        EXPECT_LT(diff / samples, 8.0);
        EXPECT_GT(mirroredDiff, 4 * diff);
    }
}

TEST(WindowIcon, IsTheIconDrawnAt64) {
    const EmbeddedResource embedded = windowIcon();
    const icon::Image drawn = icon::drawIcon(kWindowIconSize);
    ASSERT_EQ(embedded.size, drawn.rgba.size());
    EXPECT_TRUE(std::equal(drawn.rgba.begin(), drawn.rgba.end(), embedded.data));
}

} // namespace

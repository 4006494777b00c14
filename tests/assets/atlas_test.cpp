#include "assets/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 204;
constexpr int kCellW = 32, kCellH = 34;
// The capitals, then the digits in the cells after them.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.:-?()!0123456789";
constexpr int kCells = 48; // six rows of eight

std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Reads the embedded atlas; pixels as 0xRRGGBB, image top row first.
class Atlas : public ::testing::Test {
  protected:
    void SetUp() override {
        res = findResource(kFontAtlasResource);
        ASSERT_NE(res.data, nullptr);
        ASSERT_EQ(res.size, 54u + 768u * kHeight);
    }
    std::uint32_t pixel(int x, int y) const {
        const std::uint8_t* p = res.data + 54 + (kHeight - 1 - y) * 768 + 3 * x;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    // Pixels of glyph cell i, or of an unused cell past the last glyph.
    std::vector<std::uint32_t> cell(int i, int w = kCellW, int h = kCellH) const {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                out.push_back(pixel((i % 8) * kCellW + x, (i / 8) * kCellH + y));
            }
        }
        return out;
    }
    EmbeddedResource res;
};

TEST_F(Atlas, HeadersDescribeUncompressedBottomUp24BitImage) {
    const std::uint8_t* h = res.data;
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(le(h + 2, 4), res.size);
    EXPECT_EQ(le(h + 10, 4), 54u);  // pixels right after the two headers
    EXPECT_EQ(le(h + 14, 4), 40u);  // info header size
    EXPECT_EQ(le(h + 18, 4), 256u); // width
    EXPECT_EQ(le(h + 22, 4), 204u); // positive height: bottom row stored first
    EXPECT_EQ(le(h + 26, 2), 1u);   // planes
    EXPECT_EQ(le(h + 28, 2), 24u);  // bits per pixel
    EXPECT_EQ(le(h + 30, 4), 0u);   // no compression
    EXPECT_EQ(le(h + 34, 4), 156672u);
}

// The capitals' 33 cells, guard column and row included, hash as they did
// before the digits were added in the cells after them: the title and the
// credits, which sample only inside those cells (and linear filtering at a
// glyph's edge reaches no further than its own guard texels, or across the
// texture's wrap to another cell's guard column or the black rows below the
// image), look exactly as they always have.
TEST_F(Atlas, TheCapitalsCellsAreUnchanged) {
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a over the stored bytes, B G R
    for (int i = 0; i < 33; ++i) {
        for (int y = 0; y < kCellH; ++y) {
            const std::uint8_t* row = res.data + 54 + (kHeight - 1 - (i / 8) * kCellH - y) * 768;
            for (int b = 3 * (i % 8) * kCellW; b < 3 * ((i % 8) + 1) * kCellW; ++b) {
                hash = (hash ^ row[b]) * 0x100000001b3u;
            }
        }
    }
    EXPECT_EQ(hash, 0x46224a8a9f056462u);
}

TEST_F(Atlas, OnlyTheSevenShadesAndBlack) {
    const std::set<std::uint32_t> allowed = {0x000000, 0xE7C6E7, 0xE7A5E7, 0xE784C6,
                                             0xC663A5, 0xA54284, 0x842163, 0x630042};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_TRUE(allowed.count(pixel(x, y)))
                << "pixel (" << x << ", " << y << ") is " << std::hex << pixel(x, y);
        }
    }
}

TEST_F(Atlas, GuardColumnAndRowOfEveryCellAreBlack) {
    for (int i = 0; i < kCells; ++i) {
        const int x0 = (i % 8) * kCellW, y0 = (i / 8) * kCellH;
        for (int y = 0; y < kCellH; ++y) {
            ASSERT_EQ(pixel(x0 + 31, y0 + y), 0u) << "cell " << i << " row " << y;
        }
        for (int x = 0; x < kCellW; ++x) {
            ASSERT_EQ(pixel(x0 + x, y0 + 33), 0u) << "cell " << i << " column " << x;
        }
    }
}

TEST_F(Atlas, EveryGlyphIsDrawnAndDistinctAndTheSpareCellsAreEmpty) {
    std::set<std::vector<std::uint32_t>> seen;
    for (int i = 0; i < kCells; ++i) {
        const std::vector<std::uint32_t> px = cell(i);
        int lit = 0;
        for (std::uint32_t p : px) {
            lit += p != 0;
        }
        if (i < static_cast<int>(kAlphabet.size())) {
            // Even the full stop covers a sizeable dot.
            EXPECT_GE(lit, 40) << "glyph '" << kAlphabet[i] << "'";
            EXPECT_TRUE(seen.insert(px).second) << "glyph '" << kAlphabet[i] << "' repeats";
        } else {
            EXPECT_EQ(lit, 0) << "spare cell " << i;
        }
    }
}

// Shade rank 0 is the palest, 6 the darkest.
int rank(std::uint32_t c) {
    constexpr std::array<std::uint32_t, 7> shades = {0xE7C6E7, 0xE7A5E7, 0xE784C6, 0xC663A5,
                                                     0xA54284, 0x842163, 0x630042};
    for (int i = 0; i < 7; ++i) {
        if (shades[i] == c) {
            return i;
        }
    }
    return -1;
}

TEST_F(Atlas, EachGlyphIsPaleAtTheTopAndDarkAtTheBottom) {
    for (int i = 0; i < static_cast<int>(kAlphabet.size()); ++i) {
        const std::vector<std::uint32_t> px = cell(i);
        int top = kCellH, bottom = -1;
        for (int y = 0; y < kCellH; ++y) {
            for (int x = 0; x < kCellW; ++x) {
                if (px[y * kCellW + x] != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Mean shade of the top and bottom quarter of the glyph's height.
        const int band = std::max(1, (bottom - top + 1) / 4);
        auto meanRank = [&](int from, int to) {
            double sum = 0;
            int n = 0;
            for (int y = from; y < to; ++y) {
                for (int x = 0; x < kCellW; ++x) {
                    if (const std::uint32_t p = px[y * kCellW + x]; p != 0) {
                        sum += rank(p);
                        ++n;
                    }
                }
            }
            return sum / n;
        };
        const double upper = meanRank(top, top + band);
        const double lower = meanRank(bottom + 1 - band, bottom + 1);
        EXPECT_LT(upper + 2.0, lower)
            << "glyph '" << kAlphabet[i] << "' top " << upper << " bottom " << lower;
    }
}

TEST(Resources, UnknownNumbersFindNothing) {
    for (int id : {0, 106, 108, -1}) {
        const EmbeddedResource r = findResource(id);
        EXPECT_EQ(r.data, nullptr) << id;
        EXPECT_EQ(r.size, 0u) << id;
    }
}

} // namespace

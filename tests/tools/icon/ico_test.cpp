// The .ico writer: a reader written from the file layout takes each image
// back out, pixels and transparency mask included.
#include "tools/icon/ico.h"
#include "tools/icon/icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

// One image of the file as RGBA, top row first, with the alpha taken from
// the colour bitmap and the mask bit of each pixel beside it.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<bool> masked;
};

Decoded decode(const std::vector<std::uint8_t>& file, int index) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(index);
    const int w = file[entry] == 0 ? 256 : file[entry];
    const int h = file[entry + 1] == 0 ? 256 : file[entry + 1];
    const std::uint32_t size = le(file, entry + 8, 4);
    const std::uint32_t at = le(file, entry + 12, 4);
    EXPECT_LE(at + size, file.size());
    EXPECT_EQ(le(file, at, 4), 40u);
    EXPECT_EQ(static_cast<int>(le(file, at + 4, 4)), w);
    EXPECT_EQ(static_cast<int>(le(file, at + 8, 4)), 2 * h); // colour and mask
    EXPECT_EQ(le(file, at + 14, 2), 32u);
    const std::size_t colour = at + 40;
    const std::size_t maskRow = static_cast<std::size_t>((w + 31) / 32 * 4);
    const std::size_t mask = colour + 4 * static_cast<std::size_t>(w) * h;
    EXPECT_EQ(mask + maskRow * h, at + size);
    Decoded d{w, h, {}, {}};
    for (int y = 0; y < h; ++y) {
        const int stored = h - 1 - y; // bottom row first
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &file[colour + 4 * (static_cast<std::size_t>(stored) * w + x)];
            d.rgba.insert(d.rgba.end(), {p[2], p[1], p[0], p[3]});
            d.masked.push_back(((file[mask + stored * maskRow + x / 8] >> (7 - x % 8)) & 1) != 0);
        }
    }
    return d;
}

icon::Image pattern(int size) {
    icon::Image image{size, size, {}};
    for (int i = 0; i < size * size; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 7);
        // Every third pixel fully transparent, the others a varied alpha.
        image.rgba.insert(image.rgba.end(),
                          {v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2),
                           static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 200 + i % 50)});
    }
    return image;
}

TEST(Ico, EveryImageReadsBackWithItsPixelsAndMask) {
    // 33 pixels wide makes the mask rows spill into a second 32-bit word;
    // 256 is written as 0 in the directory.
    const std::vector<icon::Image> images = {pattern(1), pattern(16), pattern(33), pattern(256)};
    const std::vector<std::uint8_t> file = icon::encodeIco(images);
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(le(file, 0, 2), 0u);
    EXPECT_EQ(le(file, 2, 2), 1u); // an icon, not a cursor
    ASSERT_EQ(le(file, 4, 2), images.size());
    std::uint32_t end = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(images[i].width);
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(le(file, entry + 12, 4), end); // images follow each other
        end += le(file, entry + 8, 4);
        const Decoded d = decode(file, static_cast<int>(i));
        ASSERT_EQ(d.width, images[i].width);
        ASSERT_EQ(d.height, images[i].height);
        EXPECT_EQ(d.rgba, images[i].rgba);
        for (std::size_t p = 0; p < d.masked.size(); ++p) {
            ASSERT_EQ(d.masked[p], images[i].rgba[4 * p + 3] == 0) << "pixel " << p;
        }
    }
    EXPECT_EQ(end, file.size());
}

// The program's icon, as the build writes it, is opaque throughout: no
// pixel is masked out at any size.
TEST(Ico, ProgramIconIsOpaqueAtEverySize) {
    const std::vector<std::uint8_t> file =
        icon::encodeIco({icon::drawIcon(16), icon::drawIcon(48)});
    for (int i = 0; i < 2; ++i) {
        const Decoded d = decode(file, i);
        for (bool masked : d.masked) {
            ASSERT_FALSE(masked);
        }
    }
}

} // namespace

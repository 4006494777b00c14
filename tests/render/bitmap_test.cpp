// The font bitmap's header checks and its conversion to texture pixels.
#include "render/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v low byte first, the byte order of bitmap header fields; higher bits
// are dropped. For example 0x1234 at offset 2 sets b[2] = 0x34 and b[3] = 0x12.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// Two put16 calls, low half first, so 54 becomes the bytes 36 00 00 00. The broken cases use it to
// overwrite header fields in place, so b must already hold at + 4 bytes.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Fields in the order a stored 24-bit pixel keeps its bytes: blue, green, red.
struct Bgr {
    std::uint8_t b, g, r;
};

// A 24-bit bottom-up bitmap file as a writer lays it out: 14-byte file header,
// 40-byte info header, rows padded to 4 bytes. pixel(column, storedRow).
Bytes makeBitmap(int width, int height, const std::function<Bgr(int, int)>& pixel) {
    // Rounds the row's pixel bytes up to a multiple of 4. Width 3 gives 9 bytes and a stride of
    // 12, width 4 gives exactly 12, and width 5 gives 15 and a stride of 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // 54 is the 14-byte file header plus the 40-byte info header.
    Bytes b(54 + stride * height, 0xEE); // padding bytes keep a visible junk value
    b[0] = 'B';
    b[1] = 'M';
    // File size at offset 2, reserved zero at 6, the pixel offset 54 at 10 and the info header
    // size 40 at 14.
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 6, 0);
    put32(b, 10, 54);
    put32(b, 14, 40);
    // A positive height marks bottom-up rows. Then come one plane, 24 bits per pixel, no
    // compression (0) and the pixel data size.
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, 24);
    put32(b, 30, 0);
    put32(b, 34, static_cast<std::uint32_t>(stride * height));
    // The remaining info fields (resolution and palette counts) would otherwise keep the 0xEE
    // fill.
    for (std::size_t i = 38; i < 54; ++i) {
        b[i] = 0;
    }
    // `row` is the stored row, so row 0 is the first in the file; the callbacks receive that
    // index.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Bgr p = pixel(column, row);
            std::uint8_t* at = &b[54 + stride * row + column * 3];
            at[0] = p.b;
            at[1] = p.g;
            at[2] = p.r;
        }
    }
    return b;
}

Bgr grey(int, int) {
    return {0x40, 0x40, 0x40};
}

std::optional<BitmapView> parse(const Bytes& b) {
    return parseBitmap(b.data(), b.size());
}

TEST(BitmapParse, AcceptsAWriterLaidOutBitmap) {
    for (int width : {1, 2, 3, 4, 5, 256}) {
        const Bytes file = makeBitmap(width, 3, grey);
        const auto view = parse(file);
        ASSERT_TRUE(view) << "width " << width;
        EXPECT_EQ(view->width, width);
        EXPECT_EQ(view->height, 3);
        EXPECT_EQ(view->stride % 4, 0u);
        // The view points into the caller's buffer, so the buffer must outlive it.
        EXPECT_EQ(view->pixels, file.data() + 54);
    }
}

TEST(BitmapParse, LastRowNeedsNoPadding) {
    // The file is 54 + 2 * 12 = 78 bytes. Cutting 3 leaves 75 = 54 + 12 + 9: the first row keeps
    // its padding and the last row has none.
    Bytes file = makeBitmap(3, 2, grey); // 9 pixel bytes per row, 12 with padding
    file.resize(file.size() - 3);
    EXPECT_TRUE(parse(file));
    file.pop_back(); // now a pixel byte is missing
    EXPECT_FALSE(parse(file));
}

struct BrokenCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

// Each case starts from a good 4 x 3 bitmap; the buffer is exactly as long as
// the damaged file, so the sanitizer build catches any read past its end.
const BrokenCase kBrokenCases[] = {
    {"empty file", [](Bytes& b) { b.clear(); }},
    {"file header only", [](Bytes& b) { b.resize(14); }},
    {"headers cut short", [](Bytes& b) { b.resize(40); }},
    {"signature BA", [](Bytes& b) { b[1] = 'A'; }},
    {"signature lower case", [](Bytes& b) { b[0] = 'b'; }},
    {"core header (12 bytes)", [](Bytes& b) { put32(b, 14, 12); }},
    {"info header longer than file", [](Bytes& b) { put32(b, 14, 0x7FFFFFFF); }},
    {"32 bits per pixel", [](Bytes& b) { put16(b, 28, 32); }},
    {"8 bits per pixel", [](Bytes& b) { put16(b, 28, 8); }},
    {"no planes", [](Bytes& b) { put16(b, 26, 0); }},
    {"run-length compressed", [](Bytes& b) { put32(b, 30, 1); }},
    {"bit fields", [](Bytes& b) { put32(b, 30, 3); }},
    {"zero width", [](Bytes& b) { put32(b, 18, 0); }},
    {"negative width", [](Bytes& b) { put32(b, 18, static_cast<std::uint32_t>(-4)); }},
    {"zero height", [](Bytes& b) { put32(b, 22, 0); }},
    {"top-down (negative height)", [](Bytes& b) { put32(b, 22, static_cast<std::uint32_t>(-3)); }},
    {"width beyond the limit", [](Bytes& b) { put32(b, 18, kMaxBitmapSide + 1); }},
    {"height beyond the limit", [](Bytes& b) { put32(b, 22, kMaxBitmapSide + 1); }},
    {"huge width", [](Bytes& b) { put32(b, 18, 0x40000000); }},
    {"height larger than the data", [](Bytes& b) { put32(b, 22, 4); }},
    {"width larger than the data", [](Bytes& b) { put32(b, 18, 5); }},
    {"pixels start inside the headers", [](Bytes& b) { put32(b, 10, 20); }},
    {"pixels start past the end", [](Bytes& b) { put32(b, 10, 0xFFFFFFF0); }},
    {"pixels start one byte late", [](Bytes& b) { put32(b, 10, 55); }},
    {"last pixel byte missing", [](Bytes& b) { b.pop_back(); }},
};

TEST(BitmapParse, RefusesBrokenFiles) {
    for (const BrokenCase& c : kBrokenCases) {
        Bytes file = makeBitmap(4, 3, grey);
        c.damage(file);
        Bytes exact(file.begin(), file.end()); // no spare capacity behind the end
        // An empty buffer is passed as a null pointer with size 0.
        EXPECT_FALSE(parseBitmap(exact.empty() ? nullptr : exact.data(), exact.size())) << c.name;
    }
}

TEST(BitmapParse, RefusesNull) {
    EXPECT_FALSE(parseBitmap(nullptr, 1000));
}

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Prints the channels as numbers, so gtest failure messages stay readable.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Texture pixels are row-major with 4 bytes per texel and `width` texels per row.
Rgba texel(const TexturePixels& t, int column, int row) {
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(row) * t.width + column) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Each case is a 1 x 1 bitmap. The stored blue, green, red come out as red, green, blue, so stored
// {1, 0, 0} gives blue 1. Alpha is 0 only for stored (0, 0, 0).
TEST(BitmapConvert, ReordersChannelsAndMakesOnlyPureBlackTransparent) {
    struct Case {
        Bgr stored;
        Rgba expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0, 0}},
        {{1, 0, 0}, {0, 0, 1, 255}},
        {{0, 1, 0}, {0, 1, 0, 255}},
        {{0, 0, 1}, {1, 0, 0, 255}},
        {{0x12, 0x34, 0x56}, {0x56, 0x34, 0x12, 255}},
        {{255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const Bytes file = makeBitmap(1, 1, [&](int, int) { return c.stored; });
        const TexturePixels t = convertBitmap(*parse(file));
        ASSERT_EQ(t.width, 1);
        ASSERT_EQ(t.height, 1);
        EXPECT_EQ(texel(t, 0, 0), c.expected);
    }
}

// The 256 x 170 image becomes a 256-sided square. Its 170 rows fill texture rows 86 to 255 (256 -
// 170 = 86), stored row 0 at texture row 86, and rows 0 to 85 stay transparent. Green is never 0
// and blue is 7, so no stored pixel is pure black.
TEST(BitmapConvert, AtlasSizedImageFillsTheTopRowsOfASquare) {
    // Every stored row gets its own colour: red = row, green = column / 2 + 1.
    const Bytes file = makeBitmap(256, 170, [](int column, int row) {
        return Bgr{7, static_cast<std::uint8_t>(column / 2 + 1), static_cast<std::uint8_t>(row)};
    });
    const TexturePixels t = convertBitmap(*parse(file));
    ASSERT_EQ(t.width, 256);
    ASSERT_EQ(t.height, 256);
    ASSERT_EQ(t.rgba.size(), 256u * 256u * 4u);
    for (int row = 0; row <= 85; ++row) {
        for (int column = 0; column < 256; ++column) {
            ASSERT_EQ(texel(t, column, row), (Rgba{0, 0, 0, 0})) << column << "," << row;
        }
    }
    for (int row = 86; row < 256; ++row) {
        // Steps of 51 sample columns 0, 51, ..., 255, both edges included.
        for (int column = 0; column < 256; column += 51) {
            const Rgba expected{static_cast<std::uint8_t>(row - 86),
                                static_cast<std::uint8_t>(column / 2 + 1), 7, 255};
            ASSERT_EQ(texel(t, column, row), expected) << column << "," << row;
        }
    }
}

// A 2 x 5 image keeps its shape, and texture row r holds stored row r. Green 10 * row + column + 1
// is never 0, so every texel is opaque.
TEST(BitmapConvert, TallerThanWideKeepsItsSizeWithNoEmptyRows) {
    const Bytes file = makeBitmap(2, 5, [](int column, int row) {
        return Bgr{0, static_cast<std::uint8_t>(10 * row + column + 1), 0};
    });
    const TexturePixels t = convertBitmap(*parse(file));
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 5);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 2; ++column) {
            EXPECT_EQ(texel(t, column, row),
                      (Rgba{0, static_cast<std::uint8_t>(10 * row + column + 1), 0, 255}));
        }
    }
}

TEST(BitmapConvert, SkipsRowPaddingOfOddWidths) {
    // Width 3: 9 pixel bytes and 3 junk bytes (0xEE) per stored row. The
    // junk must not shift the next row nor show up in the texture.
    const Bytes file = makeBitmap(3, 2, [](int column, int row) {
        return Bgr{static_cast<std::uint8_t>(row * 3 + column), 0, 0};
    });
    // The side is the larger of 3 and 2. The one spare row, row 0, is transparent, and stored rows
    // 0 and 1 fill texture rows 1 and 2.
    const TexturePixels t = convertBitmap(*parse(file));
    ASSERT_EQ(t.width, 3);
    ASSERT_EQ(t.height, 3);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(texel(t, column, 0), (Rgba{0, 0, 0, 0}));
        // Only blue is compared. Stored column 0 of row 0 is (0, 0, 0) and turns transparent, but
        // its blue is 0 either way.
        EXPECT_EQ(texel(t, column, 1).b, column);
        EXPECT_EQ(texel(t, column, 2).b, 3 + column);
    }
}

} // namespace

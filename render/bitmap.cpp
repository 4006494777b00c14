/*
 * Checks a 24-bit uncompressed bitmap held in memory and expands it into an RGBA texture image.
 * parseBitmap tests the headers in an order where each check keeps the next offset or subtraction
 * inside the buffer, and it returns a view that points into the caller's bytes. convertBitmap
 * copies that view into a zero-filled image that is at least as tall as it is wide.
 */
#include "render/bitmap.h"

#include <algorithm>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderMinSize = 40;

// Little-endian, as bitmap header fields are stored; readU32 joins two 16-bit halves.
std::uint32_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t readU32(const std::uint8_t* p) {
    return readU16(p) | readU16(p + 2) << 16;
}

std::int32_t readI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(readU32(p));
}

} // namespace

std::optional<BitmapView> parseBitmap(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderMinSize) {
        return std::nullopt;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        return std::nullopt;
    }
    const std::size_t pixelOffset = readU32(data + 10);
    const std::uint8_t* info = data + kFileHeaderSize;
    const std::size_t infoSize = readU32(info);
    // The lower bound keeps pixelOffset from landing inside the info header. The upper bound is
    // safe to compute because the first check guarantees size is at least 54.
    if (infoSize < kInfoHeaderMinSize || infoSize > size - kFileHeaderSize) {
        return std::nullopt;
    }
    const std::int32_t width = readI32(info + 4);
    const std::int32_t height = readI32(info + 8);
    const std::uint32_t planes = readU16(info + 12);
    const std::uint32_t bitsPerPixel = readU16(info + 14);
    const std::uint32_t compression = readU32(info + 16);
    if (planes != 1 || bitsPerPixel != 24 || compression != 0) {
        return std::nullopt;
    }
    if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) {
        return std::nullopt;
    }
    // After this check, size - pixelOffset below cannot wrap around.
    if (pixelOffset < kFileHeaderSize + infoSize || pixelOffset > size) {
        return std::nullopt;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Rounds each row up to a multiple of 4 bytes. For example, width 5 gives rowBytes 15 and
    // stride 16.
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    // The last row needs only its pixels, not its padding: some writers drop
    // the final pad bytes, and nothing reads them.
    const std::size_t needed = stride * static_cast<std::size_t>(height - 1) + rowBytes;
    // With width 5 and height 2, needed is 16 + 15 = 31 bytes. Because both sides are at most
    // 4096, needed stays near 50 MB and cannot overflow.
    if (needed > size - pixelOffset) {
        return std::nullopt;
    }
    return BitmapView{data + pixelOffset, width, height, stride};
}

TexturePixels convertBitmap(const BitmapView& bitmap) {
    TexturePixels out;
    out.width = bitmap.width;
    out.height = std::max(bitmap.width, bitmap.height);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    // For a 256 x 128 bitmap, out.height is 256 and firstRow is 128. Rows 0 to 127 stay
    // transparent black and the image fills rows 128 to 255.
    const std::size_t firstRow = static_cast<std::size_t>(out.height - bitmap.height);
    std::uint8_t* dst = out.rgba.data() + firstRow * out.width * 4;
    for (int row = 0; row < bitmap.height; ++row) {
        const std::uint8_t* src = bitmap.pixels + bitmap.stride * row;
        for (int column = 0; column < bitmap.width; ++column, src += 3, dst += 4) {
            // Stored pixels are blue, green, red, so bytes 2 and 0 swap places.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            // Only an exact 0,0,0 pixel becomes transparent, so black in the atlas works as a
            // colour key.
            dst[3] = (src[0] | src[1] | src[2]) != 0 ? 255 : 0;
        }
    }
    return out;
}

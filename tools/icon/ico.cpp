#include "tools/icon/ico.h"

#include "base/bytes.h"

namespace icon {
namespace {

using base::put16;
using base::put32;

// Bytes per row of the one-bit mask: rows are whole 32-bit words.
std::uint32_t maskStride(int width) {
    return static_cast<std::uint32_t>((width + 31) / 32 * 4);
}

std::uint32_t imageBytes(const Image& image) {
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    return 40 + 4 * w * h + maskStride(image.width) * h;
}

// One image: an info header whose height counts the colour and the mask
// bitmaps together, blue-green-red-alpha pixels bottom row first, then the
// mask (set where a pixel is fully transparent), bottom row first too.
void putImage(std::vector<std::uint8_t>& out, const Image& image) {
    const int w = image.width;
    const int h = image.height;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(2 * h));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // uncompressed
    put32(out, imageBytes(image) - 40);
    for (int i = 0; i < 4; ++i) {
        put32(out, 0); // resolution, palette sizes
    }
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* row = image.rgba.data() + 4 * static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + 4 * x;
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> mask(maskStride(w), 0);
        for (int x = 0; x < w; ++x) {
            if (image.rgba[4 * (static_cast<std::size_t>(y) * w + x) + 3] == 0) {
                mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
}

} // namespace

std::vector<std::uint8_t> encodeIco(const std::vector<Image>& images) {
    std::vector<std::uint8_t> out;
    put16(out, 0); // reserved
    put16(out, 1); // an icon (2 would be a cursor)
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        // A size of 256 is written as 0: the field is one byte.
        out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
        out.push_back(0); // no palette
        out.push_back(0); // reserved
        put16(out, 1);    // planes
        put16(out, 32);
        put32(out, imageBytes(image));
        put32(out, offset);
        offset += imageBytes(image);
    }
    for (const Image& image : images) {
        putImage(out, image);
    }
    return out;
}

} // namespace icon

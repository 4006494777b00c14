#include "tools/icon/ico.h"

namespace icon {
namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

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
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(w), 4);
    putLe(out, static_cast<std::uint32_t>(2 * h), 4);
    putLe(out, 1, 2);  // planes
    putLe(out, 32, 2); // bits per pixel
    putLe(out, 0, 4);  // uncompressed
    putLe(out, imageBytes(image) - 40, 4);
    for (int i = 0; i < 4; ++i) {
        putLe(out, 0, 4); // resolution, palette sizes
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
    putLe(out, 0, 2); // reserved
    putLe(out, 1, 2); // an icon (2 would be a cursor)
    putLe(out, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        // A size of 256 is written as 0: the field is one byte.
        out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
        out.push_back(0); // no palette
        out.push_back(0); // reserved
        putLe(out, 1, 2); // planes
        putLe(out, 32, 2);
        putLe(out, imageBytes(image), 4);
        putLe(out, offset, 4);
        offset += imageBytes(image);
    }
    for (const Image& image : images) {
        putImage(out, image);
    }
    return out;
}

} // namespace icon

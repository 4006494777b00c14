// A minimal PNG writer: 8-bit RGBA, no interlace, every row unfiltered, and
// the pixel data in stored (uncompressed) deflate blocks. The files are a
// little larger than compressed ones but need no compression library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icon {

// RGBA pixels, four bytes each (red, green, blue, alpha), top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The checksum of each PNG chunk (ISO 3309 CRC-32, as in gzip). Pass the
// previous result as `crc` to continue over more bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// The checksum that ends a zlib stream (RFC 1950); starts at 1.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler = 1);

// The whole PNG file. The image must be non-empty and hold exactly
// 4 * width * height bytes.
std::vector<std::uint8_t> encodePng(const Image& image);

} // namespace icon

// A minimal PNG writer for the tools that draw pictures (the icon, the font
// atlas): 8-bit RGB or RGBA, no interlace, every row unfiltered, and the
// pixel data in stored (uncompressed) deflate blocks. The files are a little
// larger than compressed ones but need no compression library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

// The checksum of each PNG chunk (ISO 3309 CRC-32, as in gzip). Pass the
// previous result as `crc` to continue over more bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// The checksum that ends a zlib stream (RFC 1950); starts at 1.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler = 1);

// The whole PNG file of a width x height picture whose pixels are
// `channels` bytes each, top row first: 3 (red, green, blue) or 4 (red,
// green, blue, alpha). The picture must be non-empty and `pixels` hold
// exactly channels * width * height bytes.
std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& pixels, int width, int height,
                                 int channels);

} // namespace png

// Reading the embedded font bitmap and turning it into texture pixels. Pure
// byte work with no GL, so it can be tested on its own; loadTexture() in
// scene.cpp does the upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Where the pixels of a validated 24-bit uncompressed bitmap lie in its bytes.
struct BitmapView {
    const std::uint8_t* pixels = nullptr; // first stored row (the image's bottom row)
    int width = 0;
    int height = 0;
    std::size_t stride = 0; // bytes from one stored row to the next
};

// Largest width or height accepted. The texture is width x max(width, height)
// RGBA pixels, so this bounds what a damaged header can make us allocate.
inline constexpr int kMaxBitmapSide = 4096;

// Checks a whole bitmap file held in memory: "BM" signature, an info header of
// at least 40 bytes, one plane, 24 bits per pixel, no compression, width and
// height in 1..kMaxBitmapSide (bottom-up rows), and every byte of every row
// inside the buffer. Rows are read at the file's true stride: each row padded
// to a multiple of 4 bytes, which for a width that is a multiple of 4 (the
// atlas is 256 wide) is the same as no padding. Nothing outside [data, data +
// size) is read, whatever the headers say.
std::optional<BitmapView> parseBitmap(const std::uint8_t* data, std::size_t size);

// RGBA texture pixels built from a bitmap: width x side, side = max(width,
// height), rows bottom first as GL expects them.
struct TexturePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Converts the bitmap into a square-or-taller texture image: all transparent
// black, with the image in its last `height` rows (bottom image row first).
// Each pixel becomes red, green, blue from the stored blue, green, red bytes,
// with alpha 0 for pure black and 255 for anything else.
TexturePixels convertBitmap(const BitmapView& bitmap);

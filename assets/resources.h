// Byte assets built into the executable (see cmake/Embed.cmake). The game
// reads no files at run time; it looks its assets up here by number.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kFontAtlasResource = 107;

struct EmbeddedResource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The resource with this number; empty (data null, size 0) when there is none.
EmbeddedResource findResource(int id);

// The song module's bytes as stored in the executable (before any loading).
EmbeddedResource embeddedSong();

// The window's icon: kWindowIconSize x kWindowIconSize pixels of four bytes
// (red, green, blue, alpha), top row first.
inline constexpr int kWindowIconSize = 64;
EmbeddedResource windowIcon();

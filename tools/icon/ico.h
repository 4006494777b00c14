// A Windows icon file (.ico) writer: several sizes of one picture in one
// file, each stored as a 32-bit bitmap whose alpha channel shapes it. The
// desktop and the window manager pick the size they need.
#pragma once

#include "tools/icon/icon.h"

#include <cstdint>
#include <vector>

namespace icon {

// The whole .ico file for these images, in the given order. Each must be
// square, 1 to 256 pixels wide, holding exactly 4 * width * height bytes.
std::vector<std::uint8_t> encodeIco(const std::vector<Image>& images);

} // namespace icon

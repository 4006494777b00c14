// Little-endian integers appended to a byte buffer, as the file formats the
// tools write (WAV, BMP, ICO) store them. Header only: any library can use it
// without linking anything.
#pragma once

#include <cstdint>
#include <vector>

namespace base {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace base

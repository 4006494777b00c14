// SHA-256 of a byte string, as lowercase hex. Small and self-contained, for
// the golden render hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string sha256Hex(const std::uint8_t* data, std::size_t size);

// Text from the user's input shown inside a message. Whatever a source file or
// an argument holds (a word of ten megabytes, a NUL byte, a terminal escape,
// bytes that are not UTF-8), the message stays one short printable line:
//
//   shown("tempo")          -> tempo
//   shown(a 10 MB word)     -> its first 40 characters, then ...
//   shown("a\0b")           -> a\x00b
//   quoted("tempo")         -> 'tempo'
//
// Control bytes (0x00..0x1F, 0x7F), the C1 controls (U+0080..U+009F), bytes
// that do not form UTF-8 and the backslash itself are written as \xHH (the
// backslash as \\), so what a message shows can be told apart from what it
// escapes. Valid UTF-8 passes through and counts as one character per code
// point; an escaped byte counts as one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kShownCharacters = 40;

std::string shown(std::string_view text);
// shown(text) between single quotes.
std::string quoted(std::string_view text);

} // namespace base

// Text from the user's input shown inside a message. Whatever a source file or
// an argument holds (a word of ten megabytes, a NUL byte, a terminal escape,
// bytes that are not UTF-8), the message stays one short printable line:
//
//   shown("tempo")          -> tempo
//   shown(a 10 MB word)     -> its first 40 characters, then ...
//   shown("a\0b")           -> a\x00b
//   quoted("tempo")         -> 'tempo'
//
// Control bytes (0x00..0x1F, 0x7F), bytes that do not form UTF-8 and the
// backslash itself are written as \xHH (the backslash as \\), so what a
// message shows can be told apart from what it escapes. So are, byte by byte,
// the characters that would let a text disguise the message around it: the
// C1 controls (U+0080..U+009F, U+0085 the next-line among them), the
// direction marks and overrides (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) and the line and paragraph separators (U+2028, U+2029).
// Other valid UTF-8 passes through and counts as one character per code
// point; an escaped byte counts as one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kShownCharacters = 40;

std::string shown(std::string_view text);
// shown(text) without the limit on its length and with the backslash left as
// it is: for a file's name, which the user gave and wants to see whole, and
// where a backslash separates folders on Windows.
std::string escaped(std::string_view text);
// shown(text) between single quotes.
std::string quoted(std::string_view text);

} // namespace base

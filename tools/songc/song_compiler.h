// The song compiler: turns the readable song source described in
// docs/song-format.md into the module bytes the replayer loads.
//
// Everything happens in memory; the caller reads the source and writes the
// module. Errors and warnings name the source line: "line 12: unknown note
// 'H-3'", or with the source's name given, "song.txt:12: unknown note 'H-3'"
// and "song.txt:8: warning: pattern 'p' is not used by any step", as every
// program names a file's line (base/message.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The synth-record layout of the written module. `Declared` takes the one the
// source names with `layout`, and "V.3" when it names none.
enum class SongLayout { Declared, V2, V3 };

struct CompileResult {
    std::vector<std::uint8_t> module;  // empty when error is set
    std::string error;                 // "line N: what is wrong"; empty on success
    std::vector<std::string> warnings; // "line N: what", as the error

    bool ok() const { return error.empty(); }
};

// With a `name`, the messages start "NAME:N: " instead of "line N: ", and
// the warnings' text with "warning: ".
CompileResult compileSong(std::string_view source, SongLayout layout = SongLayout::Declared,
                          std::string_view name = {});

// Shorthand: the module bytes, or nothing with *error (when given) set.
std::optional<std::vector<std::uint8_t>> compileSong(std::string_view source, SongLayout layout,
                                                     std::string* error);

// Period-table note number (-35..48) of a note name such as "C-3", "D#4" or
// "n-40" (a raw note number), or nothing when the text is not a note.
// C-0 is note -35, C-3 note 1 (period 856), B-6 note 48. B-2 would be note
// 0, which a pattern reads as "no note", so it is not a note here.
std::optional<int> noteNumber(std::string_view text);

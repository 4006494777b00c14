// The parts of the checked outputs (base::Output, output.h) and of standard
// output that differ between operating systems. One implementation file per
// system, chosen by the build: output_file_posix.cpp, output_file_win32.cpp.
#pragma once

#include <cstdio>
#include <string>

namespace base::detail {

// Opens `path` (neither empty nor "-") for writing. A new path or an existing
// regular file is written to a fresh temporary file beside the file that
// will be replaced: `target` is that file (for a link to a regular file, the
// file it leads to) and `temp` the temporary one. Anything else is opened
// directly: `target` is `path` and `temp` stays empty. Returns 0 with `file`
// open, or an errno value with nothing left behind.
int openOutputFile(const std::string& path, std::FILE*& file, std::string& target,
                   std::string& temp);

// Puts the closed temporary file `temp` in place of `target`, replacing it.
// Returns 0 or an errno value.
int replaceFile(const std::string& temp, const std::string& target);

// Removes a temporary file made by openOutputFile().
void removeTemporary(const std::string& temp);

// Makes standard output carry the bytes exactly as written (no line-ending
// translation), so traces and raw audio are the same on every system.
void useBinaryStandardOutput();

} // namespace base::detail

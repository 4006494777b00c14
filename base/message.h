// Where a problem lies, said the same way by every DERIVAR program: the
// file's name, then the line when one is at fault, then what is wrong.
//
//   fileProblem("a.song", "cannot open: No such file or directory")
//       -> a.song: cannot open: No such file or directory
//   fileProblem("a.song", 12, "unknown note 'H-3'")
//       -> a.song:12: unknown note 'H-3'
//
// The program puts its name in front (base::fail in command_line.h), so the
// whole line reads "derivar-songc: a.song:12: unknown note 'H-3'". The name
// is shown whole, with what could disguise the message escaped (escaped() in
// quote.h); "standard output" names the program's standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

std::string fileProblem(std::string_view file, std::string_view what);
std::string fileProblem(std::string_view file, std::uint64_t line, std::string_view what);

} // namespace base

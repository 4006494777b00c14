// Reading a whole file that the user named (a replay, a key script, a song
// module), with a bound on its size so that no input, however large or
// endless, can take the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

// Reads a whole file of at most `limit` bytes into `bytes`. A regular file's
// size is checked before anything is read; anything else (a device, a pipe)
// is read until it ends or goes past the limit, so even an endless input
// costs at most `limit` bytes of memory. On failure returns false with
// `error` = "PATH: cannot open: reason", "PATH: cannot read: reason" (a
// directory reads "Is a directory" on every system) or "PATH: cannot read:
// larger than 8 MiB" (the limit in MiB when it is whole MiB, else in bytes),
// the file named as base/message.h names it.
bool readFile(const std::string& path, std::string& bytes, std::string& error,
              std::size_t limit = SIZE_MAX);

} // namespace base

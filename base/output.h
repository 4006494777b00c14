// Files a program writes whole or not at all: a failed or abandoned write
// never leaves part of a file behind.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace base {

// A file a program writes. "-" is standard output. A new path or an existing
// regular file is written to a temporary file beside it and renamed over it
// by commit(), so a failed or abandoned write leaves the old file (or none)
// and never a partial one; the replacement keeps an existing file's mode.
// A symbolic link to a regular file has that file replaced the same way and
// stays a link. Anything else (a device, a pipe, a dangling link) is written
// directly and never removed. How the file system is reached differs by
// system (output_file.h).
class Output {
  public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output(); // without a successful commit(): drops the temporary file

    // Opens `path` for writing. On failure returns false with `error` =
    // "cannot create 'PATH': reason".
    bool open(const std::string& path, std::string& error);
    // Appends bytes; after the first failure further writes are skipped and
    // commit() reports it.
    void write(const void* data, std::size_t size);
    // Flushes and closes the output, then renames the temporary file over the
    // target. Returns false with `error` = "cannot write 'PATH': reason" if
    // any write, the flush, the close or the rename failed.
    bool commit(std::string& error);

    // How messages name the output: the quoted path, or "standard output".
    const std::string& name() const { return name_; }

  private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string path_;     // the target (for a link to a file, that file)
    std::string tempPath_; // the file written when replacing by rename, else empty
    std::string name_;
    int errno_ = 0; // the first write failure, 0 while all went well
};

// Writes `size` bytes to `path` ("-" for standard output) through an Output:
// all of them or, on failure, nothing and one line "<tool>: <problem>" on
// stderr. Returns the exit status (base/command_line.h).
int writeWhole(const char* tool, const std::string& path, const void* data, std::size_t size);

} // namespace base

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
// A symbolic link is followed to where it ends: when that is a regular file,
// or nothing yet (a dangling link), the file there is written the same way,
// through a temporary file in that file's folder, and the link stays a link
// to it. Anything else (a device, a pipe) is written directly and never
// removed. How the file system is reached differs by system (output_file.h).
//
// Messages name the file as base::fileProblem does (message.h).
class Output {
  public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output(); // without a successful commit(): drops the temporary file

    // Opens `path` for writing. On failure returns false with `error` =
    // "PATH: cannot create: reason".
    bool open(const std::string& path, std::string& error);
    // Appends bytes; after the first failure further writes are skipped and
    // commit() reports it.
    void write(const void* data, std::size_t size);
    // Flushes and closes the output, then renames the temporary file over the
    // target. Returns false with `error` = "PATH: cannot write: reason" if
    // any write, the flush, the close or the rename failed.
    bool commit(std::string& error);

    // How messages name the output: the path, or "standard output".
    const std::string& name() const { return name_; }

  private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string path_;     // the target (for a link to a file, that file)
    std::string tempPath_; // the file written when replacing by rename, else empty
    std::string name_;
    int errno_ = 0; // the first write failure, 0 while all went well
};

// Has SIGINT, SIGTERM and SIGHUP, when they would stop the program, first
// remove the temporary files of the outputs being written, then stop it as
// they would have: an interrupted tool leaves no half-written file behind, and
// the file it was to replace untouched. A signal the program ignores stays
// ignored. For programs that handle no such signal themselves (the tools;
// runTool calls it); a no-op where the system has no such signals.
void removeTemporaryFilesOnSignal();

// Writes `size` bytes to `path` ("-" for standard output) through an Output:
// all of them or, on failure, nothing and one line "<tool>: <problem>" on
// stderr. Returns the exit status (base/command_line.h).
int writeWhole(const char* tool, const std::string& path, const void* data, std::size_t size);

} // namespace base

/*
 * Implements Output on top of the per-system helpers in output_file.h. open() chooses standard
 * output or a temporary file beside the target, and write() only records the first failure.
 * commit() flushes, closes and renames, and reports that first failure. discard() is the cleanup
 * shared by reopening, a failed commit and the destructor; writeWhole() runs one open, write and
 * commit cycle.
 */
#include "base/output.h"

#include "base/command_line.h"
#include "base/message.h"
#include "base/output_file.h"

#include <cerrno>
#include <cstring>

namespace base {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

} // namespace

int writeWhole(const char* tool, const std::string& path, const void* data, std::size_t size) {
    Output out;
    std::string error;
    if (!out.open(path, error)) {
        return fail(tool, error);
    }
    out.write(data, size);
    if (!out.commit(error)) {
        return fail(tool, error);
    }
    return kSuccess;
}

Output::~Output() {
    discard();
}

bool Output::open(const std::string& path, std::string& error) {
    // Reopening first drops any uncommitted temporary file from an earlier open().
    discard();
    errno_ = 0;
    path_ = path;
    if (path == "-") {
        name_ = "standard output";
        file_ = stdout;
        return true;
    }
    name_ = path;
    // An empty path is refused with ENOENT before the system layer is asked.
    if (path.empty()) {
        error = fileProblem(name_, "cannot create: " + reason(ENOENT));
        return false;
    }

    const int failure = detail::openOutputFile(path, file_, path_, tempPath_);
    if (failure != 0) {
        file_ = nullptr;
        error = fileProblem(name_, "cannot create: " + reason(failure));
        return false;
    }
    return true;
}

void Output::write(const void* data, std::size_t size) {
    if (errno_ != 0 || file_ == nullptr) {
        return;
    }
    if (std::fwrite(data, 1, size, file_) != size) {
        // fwrite need not set errno, so EIO keeps errno_ nonzero after every failure.
        errno_ = errno != 0 ? errno : EIO;
    }
}

bool Output::commit(std::string& error) {
    if (file_ == nullptr) {
        error = fileProblem(name_, "cannot write: not open");
        return false;
    }
    // Standard output is flushed but never closed.
    if (file_ == stdout) {
        if (std::fflush(stdout) != 0 && errno_ == 0) {
            errno_ = errno;
        }
        file_ = nullptr;
    } else {
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0 && errno_ == 0) {
            errno_ = errno;
        }
    }
    // The rename happens only when every write, the flush and the close succeeded; clearing
    // tempPath_ stops discard() from removing the file that now stands in place of the target.
    if (errno_ == 0 && !tempPath_.empty()) {
        if (const int failure = detail::replaceFile(tempPath_, path_); failure != 0) {
            errno_ = failure;
        } else {
            tempPath_.clear();
        }
    }
    if (errno_ != 0) {
        error = fileProblem(name_, "cannot write: " + reason(errno_));
        // A failed commit removes the temporary file, leaving the old target as it was.
        discard();
        return false;
    }
    return true;
}

void Output::discard() {
    if (file_ != nullptr && file_ != stdout) {
        std::fclose(file_);
    }
    file_ = nullptr;
    // Only ever the temporary file: the target itself is never removed.
    if (!tempPath_.empty()) {
        detail::removeTemporary(tempPath_);
    }
    tempPath_.clear();
}

} // namespace base

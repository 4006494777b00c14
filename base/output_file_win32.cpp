#include "base/output.h"
#include "base/output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace base::detail {

namespace {

// The C library's error number closest to a failed file call's reason, so
// messages read the same as on other systems.
int errnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

int openOutputFile(const std::string& path, std::FILE*& file, std::string& target,
                   std::string& temp) {
    target = path;
    temp.clear();
    struct _stat64 found;
    const bool exists = _stat64(path.c_str(), &found) == 0;
    if (exists && (found.st_mode & _S_IFMT) != _S_IFREG) {
        file = std::fopen(path.c_str(), "wb");
        return file != nullptr ? 0 : errno;
    }

    // A name beside the target that nothing else has: the process id and a
    // counter, created only if it does not exist yet. Files here carry no
    // permission bits to copy from the target.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string made = target + "." + std::to_string(GetCurrentProcessId()) + "." +
                                 std::to_string(attempt) + ".tmp";
        const int fd =
            _open(made.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        file = _fdopen(fd, "wb");
        if (file == nullptr) {
            const int error = errno;
            _close(fd);
            _unlink(made.c_str());
            return error;
        }
        temp = made;
        return 0;
    }
    return EEXIST;
}

int replaceFile(const std::string& temp, const std::string& target) {
    // The C library's rename refuses an existing target here.
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return 0;
    }
    return errnoFromLastError();
}

void removeTemporary(const std::string& temp) {
    _unlink(temp.c_str());
}

void useBinaryStandardOutput() {
    // Text mode would turn every "\n" into "\r\n" (and stop at a 0x1A byte).
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace base::detail

namespace base {

void removeTemporaryFilesOnSignal() {
    // Not done here. Ctrl+C and a closing console reach a program as a
    // console control handler running on a thread of its own while the main
    // thread still holds the temporary file open, and Windows deletes no file
    // that a handle opened without delete sharing holds. What an interrupted
    // tool leaves is TARGET.<pid>.<n>.tmp beside the target, never a partial
    // target.
}

} // namespace base

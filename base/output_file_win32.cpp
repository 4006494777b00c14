#include "base/output.h"
#include "base/output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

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

// The temporary files being written. Ctrl+C, Ctrl+Break and a closing console
// reach the console control handler on a thread of its own, so the list is
// guarded; a temporary file is made, renamed or removed under the same lock,
// so the handler sees each either before or after, never half done.
std::mutex pendingLock;
std::vector<std::string> pending;

void forget(const std::string& temp) {
    pending.erase(std::remove(pending.begin(), pending.end(), temp), pending.end());
}

// Deletes the temporary files and lets the next handler, the system's, end
// the program. The files are open for writing with delete sharing: deleting
// them marks them, and they go when the program's handles close, which its
// end does; a rename of a marked file fails, so none reaches its target.
BOOL WINAPI removeOnControl(DWORD) {
    const std::lock_guard<std::mutex> held(pendingLock);
    for (const std::string& temp : pending) {
        DeleteFileA(temp.c_str());
    }
    pending.clear();
    return FALSE;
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
    // permission bits to copy from the target. Delete sharing lets the
    // control handler delete it while it is open.
    const std::lock_guard<std::mutex> held(pendingLock);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string made = target + "." + std::to_string(GetCurrentProcessId()) + "." +
                                 std::to_string(attempt) + ".tmp";
        const HANDLE handle =
            CreateFileA(made.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return errnoFromLastError();
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileA(made.c_str());
            return EMFILE;
        }
        file = _fdopen(fd, "wb");
        if (file == nullptr) {
            const int error = errno;
            _close(fd);
            DeleteFileA(made.c_str());
            return error;
        }
        temp = made;
        pending.push_back(made);
        return 0;
    }
    return EEXIST;
}

int replaceFile(const std::string& temp, const std::string& target) {
    const std::lock_guard<std::mutex> held(pendingLock);
    // The C library's rename refuses an existing target here.
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        return errnoFromLastError();
    }
    forget(temp);
    return 0;
}

void removeTemporary(const std::string& temp) {
    const std::lock_guard<std::mutex> held(pendingLock);
    DeleteFileA(temp.c_str());
    forget(temp);
}

void useBinaryStandardOutput() {
    // Text mode would turn every "\n" into "\r\n" (and stop at a 0x1A byte).
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace base::detail

namespace base {

void removeTemporaryFilesOnSignal() {
    SetConsoleCtrlHandler(detail::removeOnControl, TRUE);
}

} // namespace base

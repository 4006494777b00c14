#include "base/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace base::detail {

int openOutputFile(const std::string& path, std::FILE*& file, std::string& target,
                   std::string& temp) {
    target = path;
    temp.clear();
    struct stat found;
    const bool exists = ::lstat(path.c_str(), &found) == 0;
    if (exists && S_ISLNK(found.st_mode)) {
        // A link to a regular file: the file it leads to is replaced, so a
        // failed write cannot leave part of a file there either; the link
        // itself stays as it is.
        struct stat linked;
        char* resolved = ::stat(path.c_str(), &linked) == 0 && S_ISREG(linked.st_mode)
                             ? ::realpath(path.c_str(), nullptr)
                             : nullptr;
        if (resolved != nullptr) {
            target = resolved;
            std::free(resolved);
            found = linked;
        }
    }
    if (exists && !S_ISREG(found.st_mode)) {
        file = std::fopen(path.c_str(), "wb");
        return file != nullptr ? 0 : errno;
    }

    // mkstemp makes the file private; give the finished file the mode the
    // target has, or the one a plain create would have given it.
    std::string made = target + ".XXXXXX";
    const int fd = ::mkstemp(made.data());
    if (fd < 0) {
        return errno;
    }
    mode_t mode = 0;
    if (exists) {
        mode = found.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    file = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(made.c_str());
        return error;
    }
    temp = made;
    return 0;
}

int replaceFile(const std::string& temp, const std::string& target) {
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void removeTemporary(const std::string& temp) {
    ::unlink(temp.c_str());
}

void useBinaryStandardOutput() {
    // Streams carry bytes unchanged here already.
}

} // namespace base::detail

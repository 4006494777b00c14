#include "base/file.h"

#include "base/message.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// A size limit as messages state it: whole MiB when it is, else bytes.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    if (bytes != 0 && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

} // namespace

bool readFile(const std::string& path, std::string& bytes, std::string& error, std::size_t limit) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        const int openError = errno;
        // Where a directory cannot even be opened (Windows: "Permission
        // denied"), say what the failed read says elsewhere.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            error = fileProblem(path, "cannot read: " + reason(EISDIR));
        } else {
            error = fileProblem(path, "cannot open: " + reason(openError));
        }
        return false;
    }
    const std::string tooLarge = fileProblem(path, "cannot read: larger than " + sizeText(limit));
    bytes.clear();
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uintmax_t>(st.st_size) > limit) {
            std::fclose(f);
            error = tooLarge;
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    bool over = false;
    for (;;) {
        // At most one byte past the limit: enough to tell that the input
        // goes on, without holding any of it.
        const std::size_t room = limit - bytes.size();
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const std::size_t n = std::fread(buffer, 1, want, f);
        if (n > room) {
            over = true;
            break;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int readError = errno;
    std::fclose(f);
    if (over) {
        bytes.clear();
        error = tooLarge;
        return false;
    }
    if (failed) {
        error = fileProblem(path, "cannot read: " + reason(readError));
        return false;
    }
    return true;
}

} // namespace base

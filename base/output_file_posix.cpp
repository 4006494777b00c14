#include "base/output.h"
#include "base/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace base::detail {

namespace {

// The temporary files being written, where a signal handler can reach them:
// paths in fixed buffers, each marked in use only once it is complete. A
// program writes one or two outputs at a time; a temporary file that finds
// no free slot (or has a longer path) is written all the same, only not
// removed by a signal.
struct Pending {
    char path[4096];
    volatile std::sig_atomic_t used;
};
Pending pending[4];

const int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Blocks the stopping signals for the life of the object, so that a
// temporary file never exists without its slot, nor a slot without its
// file: between mkstemp() and the slot, or between rename() and freeing it,
// a signal waits until both are done.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kStoppingSignals) {
            sigaddset(&held, s);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

void remember(const std::string& temp) {
    if (temp.size() >= sizeof pending[0].path) {
        return;
    }
    for (Pending& p : pending) {
        if (!p.used) {
            std::memcpy(p.path, temp.c_str(), temp.size() + 1);
            p.used = 1;
            return;
        }
    }
}

void forget(const std::string& temp) {
    for (Pending& p : pending) {
        if (p.used && temp == p.path) {
            p.used = 0;
            return;
        }
    }
}

// Only async-signal-safe calls: unlink() the paths stored beforehand, then
// stop the program with the signal's own default action, so whoever started
// it sees it ended by that signal.
extern "C" void removeAndStop(int number) {
    for (Pending& p : pending) {
        if (p.used) {
            ::unlink(p.path);
        }
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    // Still blocked while this handler runs: delivered, and fatal, once it
    // returns.
    ::raise(number);
}

// Where the chain of symbolic links at `path` ends, resolved as opening it
// would: `end` is that path (each relative link taken from its own link's
// folder), `found` what is there when `exists`. Returns 0, or ELOOP for a
// chain too long or a loop.
int followLinks(const std::string& path, std::string& end, struct stat& found, bool& exists) {
    end = path;
    for (int hops = 0; hops <= 40; ++hops) {
        exists = ::lstat(end.c_str(), &found) == 0;
        if (!exists || !S_ISLNK(found.st_mode)) {
            return 0;
        }
        std::string to(static_cast<std::size_t>(found.st_size > 0 ? found.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(end.c_str(), to.data(), to.size())) >= ssize_t(to.size())) {
            to.resize(to.size() * 2);
        }
        if (n < 0) {
            return errno;
        }
        to.resize(static_cast<std::size_t>(n));
        const std::size_t slash = end.rfind('/');
        end = to.front() == '/' || slash == std::string::npos ? to : end.substr(0, slash + 1) + to;
    }
    return ELOOP;
}

} // namespace

int openOutputFile(const std::string& path, std::FILE*& file, std::string& target,
                   std::string& temp) {
    target = path;
    temp.clear();
    struct stat found;
    bool exists = false;
    std::string end;
    if (const int error = followLinks(path, end, found, exists); error != 0) {
        return error;
    }
    if (exists && !S_ISREG(found.st_mode)) {
        file = std::fopen(path.c_str(), "wb");
        return file != nullptr ? 0 : errno;
    }
    // A new file, a regular file, or one that a link leads to (made new
    // where a dangling link points): written beside where it is, then
    // renamed there, so a link given as the output stays a link.
    target = end;

    // mkstemp makes the file private; give the finished file the mode the
    // target has, or the one a plain create would have given it.
    std::string made = target + ".XXXXXX";
    const SignalsHeld held;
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
    remember(temp);
    return 0;
}

int replaceFile(const std::string& temp, const std::string& target) {
    const SignalsHeld held;
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        return errno;
    }
    forget(temp);
    return 0;
}

void removeTemporary(const std::string& temp) {
    const SignalsHeld held;
    ::unlink(temp.c_str());
    forget(temp);
}

void useBinaryStandardOutput() {
    // Streams carry bytes unchanged here already.
}

} // namespace base::detail

namespace base {

void removeTemporaryFilesOnSignal() {
    for (int s : detail::kStoppingSignals) {
        struct sigaction now;
        if (::sigaction(s, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) {
            continue; // ignored (started under nohup, say): left so
        }
        struct sigaction handler = {};
        handler.sa_handler = detail::removeAndStop;
        sigemptyset(&handler.sa_mask);
        for (int other : detail::kStoppingSignals) {
            sigaddset(&handler.sa_mask, other);
        }
        ::sigaction(s, &handler, nullptr);
    }
}

} // namespace base

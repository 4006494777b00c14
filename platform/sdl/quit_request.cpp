// Requests to quit that come from outside the game window: SIGINT and
// SIGTERM, and a message box closed by the window manager.
//
// SDL's own handlers only put a quit event in its queue, which nothing reads
// while a message box waits for its answer: the box runs in a child process
// and SDL waits for that child to end, so a signal changed nothing until
// someone answered. Here the handlers are the game's. The handler only
// records the request and wakes a watcher; while a box is up the watcher
// ends the box's process, whose window goes with its connection to the
// display, and the box returns at once. getEvent() reports the request as a
// close, so the shell quits the way it does when the window is closed.
#include "platform/sdl/sdl_internal.h"

#include <SDL.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace platform {

namespace {
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};

// Written by the signal handler, read on any thread: lock-free atomics only.
std::atomic<int> signalsTaken{0};
std::atomic<bool> boxClosed{false};
// The handler writes a byte here to wake the box's watcher; non-blocking,
// so a full pipe never holds the handler up.
int wakeRead = -1;
int wakeWrite = -1;
bool quitReported = false;
bool installed = false;
struct sigaction previous[2];

extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    if (signalsTaken.fetch_add(1) > 0) {
        // Asked again while the orderly quit runs: whatever holds it up, the
        // signal's own action ends the process now.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    }
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

// The parent process id in /proc/PID/stat, or -1. The command name in
// parentheses may hold spaces and parentheses itself, so the fields are read
// after the last ')'.
pid_t parentOf(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return -1;
    }
    text[got] = '\0';
    const char* end = std::strrchr(text, ')');
    char state = 0;
    int parent = -1;
    if (end == nullptr || std::sscanf(end + 1, " %c %d", &state, &parent) != 2) {
        return -1;
    }
    return parent;
}

// This process's children now, from /proc.
std::set<pid_t> children() {
    std::set<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && parentOf(entry->d_name) == self) {
            found.insert(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return found;
}

// Kills the children that were not there before the box. A pid is only
// trusted through a descriptor opened while the process is still this one's
// child: once SDL has reaped the box's process its pid may name another.
void endBoxProcesses(const std::set<pid_t>& before) {
    const pid_t self = getpid();
    for (const pid_t pid : children()) {
        if (before.count(pid) != 0) {
            continue;
        }
        // Through syscall(): older C libraries have no wrappers.
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (handle < 0) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
        if (parentOf(name) == self) {
            syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
        }
        close(handle);
    }
}

void drainWakes() {
    char bytes[16];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}
} // namespace

void sdl::watchQuitRequests() {
    signalsTaken = 0;
    boxClosed = false;
    quitReported = false;
    if (installed) {
        return;
    }
    // SDL would put handlers of its own in place of these.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Blocking calls go on after the handler; the request is acted on where
    // the game looks for it.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        // A signal the game was started ignoring (nohup, a script's job in
        // the background) stays ignored.
        if (sigaction(kQuitSignals[i], nullptr, &previous[i]) == 0 &&
            previous[i].sa_handler != SIG_IGN) {
            sigaction(kQuitSignals[i], &action, nullptr);
        }
    }
    installed = true;
}

void sdl::stopWatchingQuitRequests() {
    if (!installed) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        sigaction(kQuitSignals[i], &previous[i], nullptr);
    }
    close(wakeRead);
    close(wakeWrite);
    wakeRead = -1;
    wakeWrite = -1;
    installed = false;
}

bool sdl::quitRequested() {
    return signalsTaken.load() > 0 || boxClosed.load();
}

void sdl::requestQuitFromBox() {
    boxClosed = true;
}

bool sdl::takeQuitRequest() {
    if (quitReported || !quitRequested()) {
        return false;
    }
    quitReported = true;
    return true;
}

int sdl::runBox(const std::function<int()>& show) {
    if (!installed) {
        return show();
    }
    // The watcher sleeps until a signal's byte arrives, then looks for the
    // box's process every 10 ms until the box has returned: the signal may
    // come before SDL has started that process.
    const std::set<pid_t> before = children();
    std::atomic<bool> boxReturned{false};
    std::thread watcher([&before, &boxReturned] {
        for (;;) {
            pollfd wake{wakeRead, POLLIN, 0};
            poll(&wake, 1, quitRequested() ? 10 : -1);
            drainWakes();
            if (boxReturned) {
                return;
            }
            if (signalsTaken.load() > 0) {
                endBoxProcesses(before);
            }
        }
    });
    const int result = show();
    boxReturned = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    watcher.join();
    return result;
}

} // namespace platform

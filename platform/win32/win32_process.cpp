#include "platform/message_box.h"
#include "platform/process.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {
// The read end of the pipe stderr goes into while nobody else would see it;
// -1 when nothing is kept. The pipe holds far more than a command line's
// messages, so writing to it never waits.
int keptErrors = -1;
constexpr unsigned kKeptBytes = 64 * 1024;

// True when the standard handle leads somewhere: a console, a file, a pipe.
// A windowed program started from a console without redirection has none.
bool leadsSomewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
} // namespace

void raisePriority() {
    // Refused without the right to raise it; the game then runs at normal
    // priority, which is fine.
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

void connectConsole() {
    const bool out = leadsSomewhere(STD_OUTPUT_HANDLE);
    const bool err = leadsSomewhere(STD_ERROR_HANDLE);
    if (out && err) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!out) {
            (void)std::freopen("CONOUT$", "w", stdout);
        }
        if (!err) {
            (void)std::freopen("CONOUT$", "w", stderr);
        }
        return;
    }
    if (err) {
        return;
    }
    int ends[2];
    if (_pipe(ends, kKeptBytes, _O_BINARY) != 0) {
        return;
    }
    // stderr's descriptor becomes the pipe's write end.
    _dup2(ends[1], _fileno(stderr));
    _close(ends[1]);
    keptErrors = ends[0];
}

void finishStartupMessages(bool show, const char* caption) {
    if (keptErrors < 0) {
        return;
    }
    std::fflush(stderr);
    // stderr goes nowhere from now on, which also closes the pipe's write
    // end: reading what it holds ends at its end.
    const int nowhere = _open("NUL", _O_WRONLY);
    if (nowhere >= 0) {
        _dup2(nowhere, _fileno(stderr));
        _close(nowhere);
    }
    std::string text;
    char chunk[4096];
    for (int got; (got = _read(keptErrors, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    _close(keptErrors);
    keptErrors = -1;
    if (show && !text.empty()) {
        showMessageBox(text.c_str(), caption, MessageButtons::Ok, MessageIcon::Stop);
    }
}

} // namespace platform

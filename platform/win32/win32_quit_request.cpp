// Requests to quit from the console the game was started from: Ctrl+C,
// Ctrl+Break and the console closing (or the user logging off, or the system
// shutting down).
//
// The system calls the handler on a thread of its own. It posts the quit
// message to the main thread: a message box's modal loop ends on it (and
// posts it again), and the message loop's getEvent() returns it, so the
// shell quits the way F12 makes it quit.
#include "platform/win32/win32_internal.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> requested{false};
DWORD mainThread = 0;
// Set once the shell has released everything: a closing console ends the
// process as soon as the handler returns, so the handler waits for this.
HANDLE released = nullptr;
bool installed = false;

// The system gives a closing console about five seconds before it ends the
// process anyway.
constexpr DWORD kReleaseWaitMs = 4000;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (requested.exchange(true)) {
        // Asked again while the orderly quit runs: the system's own handler
        // ends the process now.
        return FALSE;
    }
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(released, kReleaseWaitMs);
    }
    return TRUE;
}
} // namespace

void win32::watchQuitRequests() {
    requested = false;
    if (installed) {
        return;
    }
    mainThread = GetCurrentThreadId();
    if (released == nullptr) {
        released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ResetEvent(released);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    installed = true;
}

void win32::stopWatchingQuitRequests() {
    if (!installed) {
        return;
    }
    // A handler still waiting goes on once it sees the event; the process
    // ends with it.
    SetEvent(released);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    installed = false;
}

bool win32::quitRequested() {
    return requested.load();
}

} // namespace platform

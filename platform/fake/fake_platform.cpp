/*
 * Implements the platform's display, window, event, timer, message-box and folder calls against
 * one shared State, so the shell can be tested with no window system. Each call appends a short
 * line to `calls`, most of them through attempt(), which records first and then reports failure
 * when the operation's name is in `failing`. getEvent() drains a script that queueEvent(),
 * queueWaitFailure() and postQuit() fill, and showMessageBox() answers from a list. Every call
 * reads and changes the same State, so tests call reset() between cases.
 */
#include "platform/fake/fake_platform.h"

#include "platform/process.h"
#include "platform/user_folders.h"

#include <cstdint>
#include <utility>

namespace fake_platform {

namespace {
// The single State that every call below reads and changes; state() hands it to tests and reset()
// replaces it whole.
State current;

// Distinct non-null handles: the fake never dereferences them.
template <typename T>
T* handle(std::uintptr_t tag) {
    // createWindow() hands out tag 0x100 as its window.
    return reinterpret_cast<T*>(tag);
}

// Records `line` even when the step fails, then fails only if `name` itself is in `failing`:
// changeDisplayMode(640, 480, 32) records "changeDisplayMode 640x480x32" but is matched against
// "changeDisplayMode".
bool attempt(const std::string& name, const std::string& line) {
    current.calls.push_back(line);
    return current.failing.count(name) == 0;
}
bool attempt(const std::string& name) {
    return attempt(name, name);
}
} // namespace

State& state() {
    return current;
}

void reset() {
    current = State{};
}

void queueEvent(platform::EventKind kind, int a, int b) {
    // The fields run quit, error, event, quitCode: a plain event that is neither a quit nor a
    // failed wait.
    current.queue.push_back({false, false, {kind, a, b}, 0});
}

void queueWaitFailure() {
    current.queue.push_back({false, true, {}, 0});
}

int countCalls(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : current.calls) {
        // rfind from position 0 matches only at the start, so "setTimer" counts "setTimer 1 50"
        // and "setTimer 2 100" alike.
        if (line.rfind(prefix, 0) == 0) {
            ++n;
        }
    }
    return n;
}

} // namespace fake_platform

namespace platform {

using fake_platform::attempt;
using fake_platform::current;
using fake_platform::handle;

DisplayStatus openDisplay(std::string& detail) {
    current.calls.push_back("openDisplay");
    // `detail` is written only for NoDisplay; otherwise it keeps what the caller put there.
    if (current.display == DisplayStatus::NoDisplay) {
        detail = "fake platform: no display";
    }
    return current.display;
}

void closeDisplay() {
    current.calls.push_back("closeDisplay");
}

void setDisplayLostHook(void (*hook)()) {
    current.calls.push_back(hook != nullptr ? "setDisplayLostHook" : "setDisplayLostHook none");
    current.displayLostHook = hook;
    if (hook != nullptr) {
        // Clearing the hook keeps the last non-null one, so a test can still fire it afterwards.
        current.lastDisplayLostHook = hook;
    }
}

bool registerWindowClass() {
    return attempt("registerWindowClass");
}
bool unregisterWindowClass() {
    return attempt("unregisterWindowClass");
}

bool changeDisplayMode(int width, int height, int bits) {
    bool ok = attempt("changeDisplayMode", "changeDisplayMode " + std::to_string(width) + "x" +
                                               std::to_string(height) + "x" + std::to_string(bits));
    // A failed change clears fullscreenMode as well, just as a successful one sets it.
    current.fullscreenMode = ok;
    return ok;
}

void restoreDisplayMode() {
    current.calls.push_back("restoreDisplayMode");
    current.fullscreenMode = false;
}

void showCursor(bool shown) {
    current.calls.push_back(shown ? "showCursor on" : "showCursor off");
    current.cursorShown = shown;
}

Window* createWindow(const WindowRequest& request, WindowStep& failed) {
    std::string line = "createWindow " + request.title + " " + std::to_string(request.width) + "x" +
                       std::to_string(request.height) +
                       (request.fullscreen ? " fullscreen" : " windowed") + " colour " +
                       std::to_string(request.colourBits) + " depth " +
                       std::to_string(request.depthBits);
    const WindowIcon& icon = request.icon;
    // With no pixels the icon counts as 0 x 0 whatever its stated size, so the copy below is
    // empty; otherwise it takes 4 bytes a pixel, 4096 for a 32 x 32 icon.
    current.iconWidth = icon.rgba != nullptr ? icon.width : 0;
    current.iconHeight = icon.rgba != nullptr ? icon.height : 0;
    current.iconPixels.assign(icon.rgba,
                              icon.rgba + 4 * std::size_t(current.iconWidth) * current.iconHeight);
    current.calls.push_back(line);
    // The steps of a system that has them all; the first one named in
    // `failing` fails.
    const std::pair<const char*, WindowStep> steps[] = {
        {"createWindow", WindowStep::OpenWindow},
        {"getDeviceContext", WindowStep::GetDeviceContext},
        {"choosePixelFormat", WindowStep::ChoosePixelFormat},
        {"setPixelFormat", WindowStep::SetPixelFormat},
        {"createContext", WindowStep::CreateContext},
        {"makeCurrent", WindowStep::MakeCurrent},
    };
    // Set from the request before the steps are checked, so it holds even when creation fails.
    current.windowFullscreen = request.fullscreen;
    failed = WindowStep::None;
    // Only the first named step in table order counts: with "makeCurrent" and "getDeviceContext"
    // both failing, `failed` is GetDeviceContext.
    for (const auto& [name, step] : steps) {
        if (current.failing.count(name) != 0) {
            failed = step;
            break;
        }
    }
    // Only an OpenWindow failure returns null; a later step's failure still returns the handle,
    // and the caller must look at `failed`.
    return failed == WindowStep::OpenWindow ? nullptr : handle<Window>(0x100);
}

unsigned destroyWindow(Window* window) {
    // A null window is not recorded and reports no failure.
    if (window == nullptr) {
        return 0;
    }
    current.calls.push_back("destroyWindow");
    const std::pair<const char*, unsigned> steps[] = {
        {"releaseCurrent", kReleaseCurrent},
        {"deleteContext", kDeleteContext},
        {"releaseDeviceContext", kReleaseDeviceContext},
        {"destroyWindow", kDestroyWindow},
    };
    unsigned failed = 0;
    // Unlike createWindow(), every named step fails together: failing "deleteContext" and
    // "destroyWindow" returns kDeleteContext | kDestroyWindow.
    for (const auto& [name, step] : steps) {
        if (current.failing.count(name) != 0) {
            failed |= step;
        }
    }
    return failed;
}

bool setFullscreen(Window*, bool fullscreen) {
    bool ok = attempt("setFullscreen", fullscreen ? "setFullscreen on" : "setFullscreen off");
    if (ok) {
        // The window's mode changes only on success.
        current.windowFullscreen = fullscreen;
    }
    return ok;
}

void showWindow(Window*) {
    current.calls.push_back("showWindow");
}

bool swapBuffers(Window*) {
    // Counted even when the swap is made to fail.
    ++current.swaps;
    return attempt("swapBuffers");
}

bool setSwapInterval(int interval) {
    return attempt("setSwapInterval", "setSwapInterval " + std::to_string(interval));
}

int getSwapInterval() {
    // The interval given to setSwapInterval() is not stored; this always answers 0.
    return 0;
}

int getEvent(Event& event) {
    // An exhausted script reads as a quit with code kQueueExhausted, the same shape as a queued
    // quit below.
    if (current.queue.empty()) {
        event = Event{};
        event.a = fake_platform::kQueueExhausted;
        return 0;
    }
    fake_platform::QueuedEvent next = current.queue.front();
    current.queue.pop_front();
    if (next.error) {
        // A failed wait leaves `event` as it was.
        return -1;
    }
    if (next.quit) {
        event = Event{};
        event.a = next.quitCode;
        return 0;
    }
    event = next.event;
    return 1;
}

void postQuit(int code) {
    current.calls.push_back("postQuit " + std::to_string(code));
    // Appended behind whatever the script already holds, so events queued earlier still come out
    // before the quit.
    current.queue.push_back({true, false, {}, code});
}

bool setTimer(Window*, int id, int periodMs) {
    bool ok =
        attempt("setTimer", "setTimer " + std::to_string(id) + " " + std::to_string(periodMs));
    if (ok) {
        // A repeated id replaces the period rather than adding a second timer.
        current.timers[id] = periodMs;
    }
    return ok;
}

bool killTimer(Window*, int id) {
    bool ok = attempt("killTimer", "killTimer " + std::to_string(id));
    if (ok) {
        // Killing an id that is not running still succeeds unless "killTimer" is made to fail.
        current.timers.erase(id);
    }
    return ok;
}

MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon) {
    // Only the caption goes into `calls`; the text, buttons and icon are kept in `boxes`.
    current.calls.push_back(std::string("messageBox ") + caption);
    current.boxes.push_back({text, caption, buttons, icon});
    // Answers are used once each, in order.
    if (current.answers.empty()) {
        return MessageAnswer::Failed;
    }
    MessageAnswer answer = current.answers.front();
    current.answers.pop_front();
    return answer;
}

void raisePriority() {
    current.calls.push_back("raisePriority");
}

// The tests' standard streams are the test program's own.
void connectConsole() {}

void finishStartupMessages(bool, const char*) {}

std::string settingsFolder() {
    return current.settingsFolder;
}

std::string dataFolder() {
    return current.dataFolder;
}

} // namespace platform

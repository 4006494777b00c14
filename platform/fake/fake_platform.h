// A platform with no window system, for tests of the shell. Every operation
// of video.h, events.h, message_box.h and process.h is recorded in `calls`
// (in order, one short line each); any of them can be made to fail by name,
// message boxes answer from a list, and getEvent() hands out a scripted queue.
#pragma once

#include "platform/events.h"
#include "platform/message_box.h"
#include "platform/video.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake_platform {

struct ShownBox {
    std::string text;
    std::string caption;
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
};

// getEvent() entry: an event, the quit message with its code, or a failed wait.
struct QueuedEvent {
    bool quit = false;
    bool error = false;
    platform::Event event;
    int quitCode = 0;
};

// getEvent() returns this quit code when the script runs out, so a test whose
// program never quits ends instead of spinning.
inline constexpr int kQueueExhausted = 99;

struct State {
    std::vector<std::string> calls;
    // Operation names that report failure: those of video.h, events.h and
    // message_box.h ("registerWindowClass", "setTimer", "setFullscreen", ...); the steps of
    // createWindow() ("createWindow", "getDeviceContext", "choosePixelFormat",
    // "setPixelFormat", "createContext", "makeCurrent": the first named
    // fails) and of destroyWindow() ("releaseCurrent", "deleteContext",
    // "releaseDeviceContext", "destroyWindow": each named fails).
    std::set<std::string> failing;
    platform::DisplayStatus display = platform::DisplayStatus::Available;
    std::deque<platform::MessageAnswer> answers; // Failed once exhausted
    std::vector<ShownBox> boxes;
    std::deque<QueuedEvent> queue;
    std::map<int, int> timers; // running timer id -> period in ms
    int swaps = 0;
    bool cursorShown = true;
    bool fullscreenMode = false; // changeDisplayMode() succeeded, not yet restored
    // What the last setFullscreen() that succeeded made of the window.
    bool windowFullscreen = false;
    // The icon the last createWindow() request carried, copied: 0 x 0 and no
    // pixels when it had none.
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<std::uint8_t> iconPixels;
    // The hook setDisplayLostHook() holds now, and the last one it was given
    // that was not null (to call it after the program has cleared it).
    void (*displayLostHook)() = nullptr;
    void (*lastDisplayLostHook)() = nullptr;
    // What settingsFolder() answers: none unless a test names one.
    std::string settingsFolder;
    // What dataFolder() answers: none unless a test names one.
    std::string dataFolder;
};

State& state();
// Back to a fresh platform: nothing made, nothing failing, empty script.
void reset();
// Appends events to the script.
void queueEvent(platform::EventKind kind, int a = 0, int b = 0);
// Makes the next getEvent() report a failed wait.
void queueWaitFailure();
// Number of recorded calls whose line starts with `prefix`.
int countCalls(const std::string& prefix);

} // namespace fake_platform

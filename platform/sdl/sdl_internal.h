// Shared by the SDL backend's files only; never included outside
// platform/sdl/ (it names no SDL type, but nothing else has a use for it).
#pragma once

#include <cstdint>
#include <functional>

namespace platform::sdl {

// Removes every timer that delivers to `window` (the window is going away).
void killWindowTimers(const void* window);

// True when video runs on a driver with no screen (offscreen, dummy).
bool headless();

// Watches the X window behind an SDL window (a no-op on other drivers):
// requests failing on it mark it lost instead of ending the process, and a
// broken display connection runs the hook set by setDisplayLostHook().
void watchWindow(void* sdlWindow);
// Waits for the display to answer every request made so far, the window's
// destroy included, so that its errors meet the watch; destroyWindow() calls it.
void settleWindow();
// Puts Xlib's previous handlers back; closeDisplay() calls it.
void stopWatching();
// True once, the first time it is asked after the window was found lost.
bool takeWindowLoss();

// Requests to quit from outside (quit_request.cpp). openDisplay() puts the
// game's SIGINT and SIGTERM handlers in place of SDL's and closeDisplay()
// puts the previous ones back; a second signal while the first is being
// acted on ends the process at once.
void watchQuitRequests();
void stopWatchingQuitRequests();
// True once a signal came or a box was closed by the window manager.
bool quitRequested();
void requestQuitFromBox();
// True once, the first time it is asked after a quit was requested.
bool takeQuitRequest();
// Runs `show`, which shows a message box and returns when it is gone. Should
// a quit signal come meanwhile, the processes started since the call (the
// box's) are killed, so that `show` returns at once, its box gone with them.
int runBox(const std::function<int()>& show);

} // namespace platform::sdl

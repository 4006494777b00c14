// Shared by the Win32 implementation files of the platform layer only; never
// included outside platform/win32/*.cpp.
#pragma once

#include "assets/resource_ids.h"
#include "platform/events.h"
#include "platform/video.h"

#include <windows.h>

namespace platform::win32 {

// The window class every game window belongs to.
inline constexpr const char* kWindowClassName = "OpenGL";

// The window procedure of the class: turns messages into events that
// getEvent() hands out (win32_events.cpp).
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window handle of platform/video.h is the system's own; the window's
// device and GL contexts are kept beside it (win32_video.cpp).
inline HWND toHwnd(Window* window) {
    return reinterpret_cast<HWND>(window);
}

// Requests to quit from the console (win32_quit_request.cpp): openDisplay()
// starts taking Ctrl+C, Ctrl+Break and the console's close as a quit posted
// to the main thread, closeDisplay() stops; a second one while the first is
// acted on ends the process at once.
void watchQuitRequests();
void stopWatchingQuitRequests();
bool quitRequested();

} // namespace platform::win32

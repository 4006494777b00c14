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

} // namespace platform::win32

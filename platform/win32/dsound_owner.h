// The window the DirectSound device is taken for (platform/win32/
// dsound_audio.cpp). DirectSound ties its cooperative level to a window; the
// window code names the game's window here when it makes it and clears it
// when it destroys it. With no window named (the tests, a program without a
// window) the desktop window stands in.
//
// Thread rules: called on the window thread, the thread that opens the audio
// device; a device already open keeps the window it was opened for.
#pragma once

#include <windows.h>

namespace platform::win32 {

// `window` owns the sound device from the next open on; null goes back to the
// desktop window.
void setSoundOwner(HWND window);

} // namespace platform::win32

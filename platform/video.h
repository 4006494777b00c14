// The window, its OpenGL context and the display mode.
//
// Everything here is called on the main thread by the application shell
// (app/window.cpp): createWindow() walks these steps in order at start-up and
// killWindow() undoes them at quit or after a failed start. Each operation
// reports failure by its return value; none shows anything to the user, the
// shell decides which message box a failure deserves.
//
// The handle is opaque: no windowing-library type leaves its backend's
// folder. Surfaces, pixel formats and device contexts, where a system has
// them, stay inside its backend.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Window; // one top-level window with its OpenGL context

// What openDisplay() found. `NoDisplay` means there is no screen to show
// anything on: the shell must not wait on any dialog and exits.
enum class DisplayStatus { Available, NoDisplay };

// Called once by the entry before the first message box. Starts the
// windowing library and tells whether a real display is reachable. A
// headless driver the user did not ask for (through SDL_VIDEODRIVER) counts
// as no display; `detail` then says why.
DisplayStatus openDisplay(std::string& detail);
// Called once by the entry on its way out, after killWindow().
void closeDisplay();

// What to do when the connection to the display breaks: the process cannot
// go on drawing and ends right after `hook` returns, so the hook releases
// what must not be left behind (the audio device). A window destroyed from
// outside is milder: getEvent() reports it as a close.
void setDisplayLostHook(void (*hook)());

// createWindow()'s first step and killWindow()'s last: takes and releases the
// video subsystem for the one window, holding off the screen saver and
// monitor power-off meanwhile.
bool registerWindowClass();
bool unregisterWindowClass();

// Switches the screen to width x height with `bits` colour bits, for a full
// screen window made right after. False when the display offers no such mode.
bool changeDisplayMode(int width, int height, int bits);
// Puts the desktop mode back (killWindow(), when running full screen).
void restoreDisplayMode();
void showCursor(bool shown);

// A picture for the window's title bar and the desktop's window switcher:
// width x height pixels of four bytes each (red, green, blue, alpha), top row
// first. The pixels are read only during createWindow(); null means none.
struct WindowIcon {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
};

struct WindowRequest {
    std::string title;
    int width = 0;           // client area
    int height = 0;          // client area
    bool fullscreen = false; // borderless over the mode set by changeDisplayMode()
    int colourBits = 32;     // double-buffered RGBA of this many bits
    int depthBits = 16;
    WindowIcon icon;
};

// The steps of making a window with its context, in order. A backend reports
// the one that failed; a backend that has no such step of its own (SDL has
// no device context or pixel format to set) never reports it.
enum class WindowStep {
    None,
    OpenWindow,
    GetDeviceContext,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
};

// Makes the window, hidden, with a client area of exactly width x height
// (the frame, if any, comes on top), and its GL context current. `failed` is
// None on success; otherwise it names the step that failed and the window
// returned holds what was made before it (null when not even the window
// was), for destroyWindow().
Window* createWindow(const WindowRequest& request, WindowStep& failed);

// The steps of releasing a window, as bits of destroyWindow()'s result.
enum ReleaseStep : unsigned {
    kReleaseCurrent = 1,       // making no context current
    kDeleteContext = 2,        // deleting the context
    kReleaseDeviceContext = 4, // giving the window's device context back
    kDestroyWindow = 8,        // the window itself
};

// Releases the context and the window, every step tried whatever failed
// before it. Returns the ReleaseStep bits of the steps that failed (0: all
// released). Null releases nothing and returns 0.
unsigned destroyWindow(Window* window);

// Switches a window made by createWindow() between full screen, over the
// mode changeDisplayMode() has just set, and a framed window with the
// client size it was made with (restoreDisplayMode() comes after). The
// window, its GL context and everything made with it (textures, display
// lists) stay; a Size event follows when the client size changes. Called by
// the window handler while the game runs (F11, Alt+Return). False when the
// system refused: the window is then as it was.
bool setFullscreen(Window* window, bool fullscreen);

// Shows the window, raises it and gives it the keyboard focus.
void showWindow(Window* window);
// Called by the window handler after each drawn frame.
bool swapBuffers(Window* window);

// Swap interval of the current context, for the scene's swap control. The
// setter returns false when the platform refuses (for instance under Xvfb).
bool setSwapInterval(int interval);
int getSwapInterval();

} // namespace platform

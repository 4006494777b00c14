// Losing the window or the display from outside. Xlib's own handlers end the
// process on the first protocol error (a window destroyed by another client
// makes every later request on it fail) and on a broken connection, with
// nothing stopped or released. Here a failed request on the game's own window
// marks the window lost, and getEvent() turns that into a close; a broken
// connection runs the shell's last-words hook before Xlib ends the process.
#include "platform/sdl/sdl_internal.h"
#include "platform/video.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <cstdio>

namespace platform {

namespace {
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoErrorHandler = nullptr;
bool handlersInstalled = false;

::Window watchedWindow = 0; // the game window's X id, 0 when none
Display* watchedDisplay = nullptr;
bool windowLost = false;
bool lossReported = false;
void (*displayLostHook)() = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    // Requests on the game window fail once someone else has destroyed it,
    // whatever the request was (input selection, GL swap, the final
    // destroy): they all say the same thing.
    if (watchedWindow != 0 && error->resourceid == watchedWindow) {
        windowLost = true;
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

int onXIoError(Display* display) {
    std::fprintf(stderr, "derivar: lost the connection to the display\n");
    if (displayLostHook != nullptr) {
        void (*hook)() = displayLostHook;
        displayLostHook = nullptr; // never twice, even if the hook fails the same way
        hook();
    }
    // Xlib ends the process when this returns; the previous handler may say
    // more first.
    return previousIoErrorHandler != nullptr ? previousIoErrorHandler(display) : 0;
}

// The X window and connection behind an SDL window; false on other drivers.
bool x11Window(SDL_Window* window, ::Window& id, Display*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    id = info.info.x11.window;
    display = info.info.x11.display;
    return true;
}
} // namespace

void setDisplayLostHook(void (*hook)()) {
    displayLostHook = hook;
}

void sdl::watchWindow(void* sdlWindow) {
    windowLost = false;
    lossReported = false;
    if (!x11Window(static_cast<SDL_Window*>(sdlWindow), watchedWindow, watchedDisplay) ||
        handlersInstalled) {
        return;
    }
    // Installed once the video driver is up, so they chain to whatever it set.
    previousErrorHandler = XSetErrorHandler(onXError);
    previousIoErrorHandler = XSetIOErrorHandler(onXIoError);
    handlersInstalled = true;
}

void sdl::settleWindow() {
    // The windowing library puts Xlib's default handler back before it closes
    // the display, so the answers to the window's last requests are awaited
    // here, while they still reach onXError().
    if (watchedDisplay != nullptr) {
        XSync(watchedDisplay, False);
    }
}

void sdl::stopWatching() {
    if (handlersInstalled) {
        XSetErrorHandler(previousErrorHandler);
        XSetIOErrorHandler(previousIoErrorHandler);
        handlersInstalled = false;
    }
    watchedWindow = 0;
    watchedDisplay = nullptr;
    windowLost = false;
    lossReported = false;
}

bool sdl::takeWindowLoss() {
    if (!windowLost || lossReported) {
        return false;
    }
    lossReported = true;
    std::fprintf(stderr, "derivar: the game window was destroyed from outside; quitting\n");
    return true;
}

} // namespace platform

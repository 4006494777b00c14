#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
bool headlessDriver = false;
// The full-screen mode found by changeDisplayMode(), applied to the next
// full-screen window, and that window while it lives.
bool modeChosen = false;
SDL_DisplayMode chosenMode{};
SDL_Window* fullscreenWindow = nullptr;

// A window handle is the SDL window; its GL context rides along as the
// window's data.
constexpr const char* kContextKey = "derivar.gl";

SDL_Window* sdlWindow(Window* window) {
    return reinterpret_cast<SDL_Window*>(window);
}

// Gives the window its icon. SDL copies the pixels, so the surface only
// wraps the caller's bytes for the duration of the call. A window without an
// icon works all the same, so a failure here is not reported.
void setIcon(SDL_Window* window, const WindowIcon& icon) {
    if (icon.rgba == nullptr || icon.width <= 0 || icon.height <= 0) {
        return;
    }
    // RGBA32 is the byte order red, green, blue, alpha on any endianness.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba), icon.width,
                                           icon.height, 32, 4 * icon.width, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

bool isHeadlessDriver(const char* name) {
    return name != nullptr &&
           (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}
} // namespace

bool sdl::headless() {
    return headlessDriver;
}

DisplayStatus openDisplay(std::string& detail) {
    // Before SDL starts, which would put handlers of its own in place.
    sdl::watchQuitRequests();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        detail = SDL_GetError();
        return DisplayStatus::NoDisplay;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    headlessDriver = isHeadlessDriver(driver);
    // With no X server (or Wayland compositor) reachable SDL quietly falls
    // back to an invisible driver; only an explicit request makes that valid.
    if (headlessDriver && (asked == nullptr || asked[0] == '\0')) {
        detail = std::string("no screen reachable (SDL fell back to its \"") + driver +
                 "\" video driver); check DISPLAY, or set SDL_VIDEODRIVER=offscreen to run "
                 "without a screen";
        return DisplayStatus::NoDisplay;
    }
    // Loading the GL library also brings up the software renderer once, which
    // is most of the cost of the first context: done here, while the start
    // question waits for its answer, the window comes up soon after it. A
    // failure shows again, and is reported, when the context is made.
    SDL_GL_LoadLibrary(nullptr);
    sdl::openPads();
    return DisplayStatus::Available;
}

void closeDisplay() {
    sdl::closePads();
    SDL_Quit();
    sdl::stopWatching();
    sdl::stopWatchingQuitRequests();
    headlessDriver = false;
    modeChosen = false;
    fullscreenWindow = nullptr;
}

bool registerWindowClass() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    // The game runs without mouse or keyboard activity for minutes on end.
    SDL_DisableScreenSaver();
    return true;
}

bool unregisterWindowClass() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool changeDisplayMode(int width, int height, int bits) {
    if (headlessDriver) {
        // No screen to switch: the window is simply made at the mode's size.
        chosenMode = SDL_DisplayMode{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr};
        modeChosen = true;
        return true;
    }
    // The refresh rate is left to the driver (0 matches any).
    SDL_DisplayMode want{bits >= 24 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565, width,
                         height, 0, nullptr};
    SDL_DisplayMode found{};
    if (SDL_GetClosestDisplayMode(0, &want, &found) == nullptr || found.w != width ||
        found.h != height) {
        return false;
    }
    chosenMode = found;
    modeChosen = true;
    return true;
}

void restoreDisplayMode() {
    if (fullscreenWindow != nullptr) {
        SDL_SetWindowFullscreen(fullscreenWindow, 0);
    }
    modeChosen = false;
}

void showCursor(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// SDL makes the window's drawable and visual with the window, so a failure
// is the window's or the context's own: the device-context and pixel-format
// steps of other systems never fail here.
Window* createWindow(const WindowRequest& request, WindowStep& failed) {
    // On X11 and EGL the visual is chosen when the window is made, so the
    // colour and depth request is applied here.
    int channel = request.colourBits >= 24 ? 8 : 5;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= request.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(request.title.c_str(), 0, 0, request.width, request.height, flags);
    if (window == nullptr) {
        failed = WindowStep::OpenWindow;
        return nullptr;
    }
    setIcon(window, request.icon);
    if (!headlessDriver) {
        sdl::watchWindow(window);
    }
    if (request.fullscreen) {
        if (modeChosen && chosenMode.format != SDL_PIXELFORMAT_UNKNOWN) {
            SDL_SetWindowDisplayMode(window, &chosenMode);
        }
        fullscreenWindow = window;
    }
    failed = WindowStep::None;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        failed = WindowStep::CreateContext;
    } else {
        SDL_SetWindowData(window, kContextKey, context);
        // Creating the context makes it current; asked again, as the step is.
        if (SDL_GL_MakeCurrent(window, context) != 0) {
            failed = WindowStep::MakeCurrent;
        }
    }
    return reinterpret_cast<Window*>(window);
}

unsigned destroyWindow(Window* window) {
    SDL_Window* w = sdlWindow(window);
    if (w == nullptr) {
        return 0;
    }
    unsigned failed = 0;
    auto context = static_cast<SDL_GLContext>(SDL_SetWindowData(w, kContextKey, nullptr));
    if (context != nullptr) {
        if (SDL_GL_MakeCurrent(w, nullptr) != 0) {
            failed |= kReleaseCurrent;
        }
        SDL_GL_DeleteContext(context);
    }
    sdl::killWindowTimers(window);
    if (w == fullscreenWindow) {
        fullscreenWindow = nullptr;
    }
    SDL_DestroyWindow(w);
    sdl::settleWindow();
    return failed;
}

bool setFullscreen(Window* window, bool fullscreen) {
    SDL_Window* w = sdlWindow(window);
    if (fullscreen) {
        if (modeChosen && chosenMode.format != SDL_PIXELFORMAT_UNKNOWN) {
            SDL_SetWindowDisplayMode(w, &chosenMode);
        }
        if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
            return false;
        }
        fullscreenWindow = w;
        return true;
    }
    // SDL gives the window back the size it had before it went full screen,
    // or the size it was made with.
    if (SDL_SetWindowFullscreen(w, 0) != 0) {
        return false;
    }
    fullscreenWindow = nullptr;
    return true;
}

void showWindow(Window* window) {
    SDL_Window* w = sdlWindow(window);
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
}

bool swapBuffers(Window* window) {
    SDL_GL_SwapWindow(sdlWindow(window));
    return true;
}

bool setSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

int getSwapInterval() {
    return SDL_GL_GetSwapInterval();
}

} // namespace platform

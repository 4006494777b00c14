#include "platform/sdl/sdl_internal.h"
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

SDL_Window* sdlWindow(Window* window) {
    return reinterpret_cast<SDL_Window*>(window);
}
SDL_Window* sdlWindow(Drawable* drawable) {
    return reinterpret_cast<SDL_Window*>(drawable);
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
    return DisplayStatus::Available;
}

void closeDisplay() {
    SDL_Quit();
    sdl::stopWatching();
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

Window* createWindow(const WindowRequest& request) {
    // On X11 and EGL the visual is chosen when the window is made, so the
    // pixel format request is applied here.
    const PixelFormatRequest& px = request.pixels;
    int channel = px.colourBits >= 24 ? 8 : 5;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, px.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, px.doubleBuffer ? 1 : 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= request.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(request.title.c_str(), 0, 0, request.width, request.height, flags);
    if (window == nullptr) {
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
    return reinterpret_cast<Window*>(window);
}

bool destroyWindow(Window* window) {
    SDL_Window* w = sdlWindow(window);
    if (w == nullptr) {
        return false;
    }
    sdl::killWindowTimers(w);
    if (w == fullscreenWindow) {
        fullscreenWindow = nullptr;
    }
    SDL_DestroyWindow(w);
    sdl::settleWindow();
    return true;
}

// SDL has no device context of its own: the window made for OpenGL is the
// drawable, so "getting" it checks that the window can take a GL context.
Drawable* getDrawable(Window* window) {
    SDL_Window* w = sdlWindow(window);
    if (w == nullptr || (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL) == 0) {
        return nullptr;
    }
    return reinterpret_cast<Drawable*>(window);
}

bool releaseDrawable(Window* window, Drawable* drawable) {
    // Nothing is held apart from the window; only a mismatched pair fails.
    return reinterpret_cast<Drawable*>(window) == drawable;
}

// The format the window's visual was given at creation (the closest the
// system had to the request), or 0 when it has none.
int choosePixelFormat(Drawable* drawable, const PixelFormatRequest&) {
    Uint32 format = SDL_GetWindowPixelFormat(sdlWindow(drawable));
    return format == SDL_PIXELFORMAT_UNKNOWN ? 0 : static_cast<int>(format);
}

// The visual cannot change after creation: setting confirms it is the one
// chosen.
bool setPixelFormat(Drawable* drawable, int format) {
    return format != 0 &&
           SDL_GetWindowPixelFormat(sdlWindow(drawable)) == static_cast<Uint32>(format);
}

GlContext* createContext(Drawable* drawable) {
    return reinterpret_cast<GlContext*>(SDL_GL_CreateContext(sdlWindow(drawable)));
}

bool makeCurrent(Drawable* drawable, GlContext* context) {
    return SDL_GL_MakeCurrent(sdlWindow(drawable), reinterpret_cast<SDL_GLContext>(context)) == 0;
}

bool deleteContext(GlContext* context) {
    if (context == nullptr) {
        return false;
    }
    SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
    return true;
}

void showWindow(Window* window) {
    SDL_Window* w = sdlWindow(window);
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
}

bool swapBuffers(Drawable* drawable) {
    SDL_GL_SwapWindow(sdlWindow(drawable));
    return true;
}

bool setSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

int getSwapInterval() {
    return SDL_GL_GetSwapInterval();
}

} // namespace platform

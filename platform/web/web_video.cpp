#include "platform/video.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace platform {

struct Window {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
};

namespace {
constexpr const char* kCanvas = "#canvas";
void (*displayLostHook)() = nullptr;
} // namespace

// The page is the display: it is there whenever this code runs.
DisplayStatus openDisplay(std::string& detail) {
    detail.clear();
    return DisplayStatus::Available;
}

void closeDisplay() {}

void setDisplayLostHook(void (*hook)()) {
    displayLostHook = hook;
}

bool registerWindowClass() {
    return true;
}

bool unregisterWindowClass() {
    return true;
}

// The page puts the canvas full screen itself, from the key press or click
// that answered the start question: a browser grants full screen only
// within such a gesture, and scales the canvas with its aspect kept.
bool changeDisplayMode(int, int, int) {
    return true;
}

void restoreDisplayMode() {}

void showCursor(bool shown) {
    EM_ASM({ Module.canvas.style.cursor = $0 ? 'auto' : 'none'; }, shown ? 1 : 0);
}

Window* createWindow(const WindowRequest& request, WindowStep& failed) {
    auto* window = new Window;
    failed = WindowStep::None;
    emscripten_set_canvas_element_size(kCanvas, request.width, request.height);
    // Full screen is the page's to ask for, from the key press that answered
    // the start question; started full screen without one (?fullscreen, or
    // a kept setting), the game is in the page until F11.
    if (request.fullscreen) {
        EM_ASM({
            if (!document.fullscreenElement && !Module.fullscreenRequested) {
                Module._derivar_fullscreen_refused();
            }
        });
    }

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    window->context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (window->context <= 0) {
        window->context = 0;
        failed = WindowStep::CreateContext;
        return window;
    }
    if (emscripten_webgl_make_context_current(window->context) != EMSCRIPTEN_RESULT_SUCCESS) {
        failed = WindowStep::MakeCurrent;
        return window;
    }
    // The fixed-function emulation sets itself up only for contexts made by
    // the windowing libraries it knows; this one it is told about.
    EM_ASM({
        Module.useWebGL = true;
        GLImmediate.init();
    });
    return window;
}

unsigned destroyWindow(Window* window) {
    if (window == nullptr) {
        return 0;
    }
    unsigned failed = 0;
    if (window->context != 0) {
        if (emscripten_webgl_make_context_current(0) != EMSCRIPTEN_RESULT_SUCCESS) {
            failed |= kReleaseCurrent;
        }
        if (emscripten_webgl_destroy_context(window->context) != EMSCRIPTEN_RESULT_SUCCESS) {
            failed |= kDeleteContext;
        }
    }
    delete window;
    return failed;
}

// A page may go full screen shortly after a key press or a click (F11 is
// one); the browser answers later, so only a request that could not even be
// made counts as refused. The browser scales the canvas with its aspect kept
// (the page's style).
bool setFullscreen(Window*, bool fullscreen) {
    return EM_ASM_INT(
               {
                   try {
                       var request =
                           $0 ? Module.canvas.requestFullscreen()
                              : (document.fullscreenElement ? document.exitFullscreen() : null);
                       if (request) {
                           request.catch(function() {
                               if (!document.fullscreenElement) {
                                   Module._derivar_fullscreen_refused();
                               }
                           });
                       }
                       return 1;
                   } catch (error) {
                       return 0;
                   }
               },
               fullscreen ? 1 : 0) != 0;
}

void showWindow(Window*) {
    EM_ASM({ Module.canvas.focus(); });
}

// The browser shows what was drawn when the animation frame's callback
// returns: there is nothing to swap.
bool swapBuffers(Window*) {
    return true;
}

// The display's refresh paces the animation frames; a page cannot change it.
bool setSwapInterval(int) {
    return false;
}

int getSwapInterval() {
    return 1;
}

} // namespace platform

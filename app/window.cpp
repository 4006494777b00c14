#include "app/shell.h"

#include "assets/resources.h"
#include "platform/message_box.h"
#include "render/scene.h"

#include <cstdio>

ShellState shell;

void resetShellState() {
    shell = ShellState{};
}

namespace {
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

void reportStartFailure(const char* text) {
    platform::showMessageBox(text, "ERROR", MessageButtons::Ok, MessageIcon::Exclamation);
}

void reportShutdownFailure(const char* text) {
    platform::showMessageBox(text, "SHUTDOWN ERROR", MessageButtons::Ok, MessageIcon::Information);
}

// Tears down what was made so far, then tells the user what failed.
bool failStart(const char* text) {
    killWindow();
    reportStartFailure(text);
    return false;
}
} // namespace

bool createWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    shell.fullscreen = fullscreen;
    shell.width = width;
    shell.height = height;
    setCreationSize(width, height);

    if (!platform::registerWindowClass()) {
        reportStartFailure("Failed To Register The Window Class.");
        return false;
    }

    if (shell.fullscreen && !platform::changeDisplayMode(width, height, bits)) {
        MessageAnswer answer = platform::showMessageBox(
            "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed "
            "Mode Instead?",
            "Open GL", MessageButtons::YesNo, MessageIcon::Exclamation);
        // A question that cannot be shown changes nothing: the game stays
        // in a window rather than closing without a word.
        if (answer == MessageAnswer::Failed) {
            std::fprintf(stderr, "derivar: the screen refused the full-screen mode and the "
                                 "question about it could not be shown, so the game starts "
                                 "in a window\n");
            answer = MessageAnswer::Yes;
        }
        if (answer != MessageAnswer::Yes) {
            platform::showMessageBox("Program Will Now Close.", "ERROR", MessageButtons::Ok,
                                     MessageIcon::Stop);
            return false;
        }
        shell.fullscreen = false;
    }
    if (shell.fullscreen) {
        platform::showCursor(false);
    }

    platform::WindowRequest request;
    request.title = title;
    request.width = width;
    request.height = height;
    request.fullscreen = shell.fullscreen;
    request.pixels.colourBits = bits;
    request.pixels.depthBits = 16;
    request.pixels.doubleBuffer = true;
    const EmbeddedResource icon = windowIcon();
    request.icon = {icon.data, kWindowIconSize, kWindowIconSize};

    shell.window = platform::createWindow(request);
    if (shell.window == nullptr) {
        return failStart("Window Creation Error.");
    }
    handleEvent({platform::EventKind::Create, 0, 0});

    shell.drawable = platform::getDrawable(shell.window);
    if (shell.drawable == nullptr) {
        return failStart("Can't Create A GL Device Context.");
    }
    int format = platform::choosePixelFormat(shell.drawable, request.pixels);
    if (format == 0) {
        return failStart("Can't Find A Suitable PixelFormat.");
    }
    if (!platform::setPixelFormat(shell.drawable, format)) {
        return failStart("Can't Set The PixelFormat.");
    }
    shell.context = platform::createContext(shell.drawable);
    if (shell.context == nullptr) {
        return failStart("Can't Create A GL Rendering Context.");
    }
    if (!platform::makeCurrent(shell.drawable, shell.context)) {
        return failStart("Can't Activate The GL Rendering Context.");
    }

    platform::showWindow(shell.window);

    bindSwapControl({platform::setSwapInterval, platform::getSwapInterval});
    resizeScene(width, height);
    if (!initScene()) {
        return failStart("Initialization Failed.");
    }
    return true;
}

void killWindow() {
    if (shell.fullscreen) {
        platform::restoreDisplayMode();
        platform::showCursor(true);
    }
    if (shell.context != nullptr) {
        if (!platform::makeCurrent(nullptr, nullptr)) {
            reportShutdownFailure("Release Of DC And RC Failed.");
        }
        if (!platform::deleteContext(shell.context)) {
            reportShutdownFailure("Release Rendering Context Failed.");
        }
        shell.context = nullptr;
    }
    // Handles are cleared whether or not their release worked, so a second
    // call never releases anything twice.
    if (shell.drawable != nullptr) {
        if (!platform::releaseDrawable(shell.window, shell.drawable)) {
            reportShutdownFailure("Release Device Context Failed.");
        }
        shell.drawable = nullptr;
    }
    if (shell.window != nullptr) {
        if (!platform::destroyWindow(shell.window)) {
            reportShutdownFailure("Could Not Release hWnd.");
        }
        shell.window = nullptr;
    }
    if (!platform::unregisterWindowClass()) {
        reportShutdownFailure("Could Not Unregister Class.");
    }
}

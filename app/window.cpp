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

// Tears down what was made so far, then tells the user what failed, in a
// box and on stderr (the box may go unseen, or not be shown at all).
bool failStart(const char* text) {
    killWindow();
    std::fprintf(stderr, "derivar: the game window could not be made: %s\n", text);
    reportStartFailure(text);
    return false;
}

const char* windowFailureText(platform::WindowStep step) {
    using platform::WindowStep;
    switch (step) {
    case WindowStep::GetDeviceContext:
        return "Can't Create A GL Device Context.";
    case WindowStep::ChoosePixelFormat:
        return "Can't Find A Suitable PixelFormat.";
    case WindowStep::SetPixelFormat:
        return "Can't Set The PixelFormat.";
    case WindowStep::CreateContext:
        return "Can't Create A GL Rendering Context.";
    case WindowStep::MakeCurrent:
        return "Can't Activate The GL Rendering Context.";
    case WindowStep::OpenWindow:
    case WindowStep::None:
        break;
    }
    return "Window Creation Error.";
}

// What each failed release of the window says, in the order they run.
struct ReleaseText {
    unsigned step;
    const char* text;
};
constexpr ReleaseText kReleaseTexts[] = {
    {platform::kReleaseCurrent, "Release Of DC And RC Failed."},
    {platform::kDeleteContext, "Release Rendering Context Failed."},
    {platform::kReleaseDeviceContext, "Release Device Context Failed."},
    {platform::kDestroyWindow, "Could Not Release hWnd."},
};
} // namespace

bool createWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    shell.fullscreen = fullscreen;
    shell.width = width;
    shell.height = height;
    shell.colourBits = bits;
    setCreationSize(width, height);

    if (!platform::registerWindowClass()) {
        std::fprintf(stderr, "derivar: the game window could not be made: %s\n",
                     "Failed To Register The Window Class.");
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
            // Asked to quit while the question was up, the game ends without
            // a word more; turned down, it says so first.
            if (answer != MessageAnswer::Quit) {
                platform::showMessageBox("Program Will Now Close.", "ERROR", MessageButtons::Ok,
                                         MessageIcon::Stop);
            }
            shell.startDeclined = true;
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
    request.colourBits = bits;
    request.depthBits = 16;
    const EmbeddedResource icon = windowIcon();
    request.icon = {icon.data, kWindowIconSize, kWindowIconSize};

    platform::WindowStep failed = platform::WindowStep::None;
    shell.window = platform::createWindow(request, failed);
    if (shell.window == nullptr || failed != platform::WindowStep::None) {
        return failStart(windowFailureText(failed));
    }
    handleEvent({platform::EventKind::Create, 0, 0});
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
    // The handle is cleared whether or not its release worked, so a second
    // call never releases anything twice.
    if (shell.window != nullptr) {
        const unsigned failed = platform::destroyWindow(shell.window);
        shell.window = nullptr;
        for (const ReleaseText& release : kReleaseTexts) {
            if ((failed & release.step) != 0) {
                reportShutdownFailure(release.text);
            }
        }
    }
    if (!platform::unregisterWindowClass()) {
        reportShutdownFailure("Could Not Unregister Class.");
    }
}

#include "app/hooks.h"
#include "app/shell.h"

#include "platform/message_box.h"
#include "platform/process.h"

#include <cstdio>
#include <string>

namespace {
// Runs the loop until the quit message; returns its code.
int messageLoop() {
    platform::Event event;
    for (;;) {
        int got = platform::getEvent(event);
        if (got == 0) {
            return event.a;
        }
        // A failed wait is simply tried again.
        if (got > 0) {
            handleEvent(event);
        }
    }
}

// The start question, unless the command line answered it. A question that
// cannot be shown at all is taken as "No": the screen mode is changed only
// when someone asked for it.
bool wantFullscreen(StartMode start) {
    if (start != StartMode::Ask) {
        return start == StartMode::Fullscreen;
    }
    switch (platform::showMessageBox("Would You Like To Run In Fullscreen Mode?",
                                     "Start FullScreen?", platform::MessageButtons::YesNo,
                                     platform::MessageIcon::Question)) {
    case platform::MessageAnswer::No:
        return false;
    case platform::MessageAnswer::Failed:
        std::fprintf(stderr, "derivar: the full-screen question could not be shown, so the "
                             "game starts in a window (--fullscreen asks for the full screen)\n");
        return false;
    default:
        return true;
    }
}
} // namespace

int runGame(const GameOptions& options) {
    std::string detail;
    // Without a screen nobody can answer the start question: say so and stop
    // instead of waiting on a box that will never be seen.
    if (platform::openDisplay(detail) == platform::DisplayStatus::NoDisplay) {
        std::fprintf(stderr, "derivar: no display to open the game window on: %s\n",
                     detail.c_str());
        platform::closeDisplay();
        return 1;
    }

    shell.fullscreen = wantFullscreen(options.start);

    if (!createWindow(kWindowTitle, 800, 600, 32, shell.fullscreen)) {
        platform::closeDisplay();
        return 0;
    }
    platform::raisePriority();
    if (options.music) {
        startMusic(shell.window);
        // Should the display go away, the process ends without a way back to
        // this loop: the audio device is released on the way out all the same.
        platform::setDisplayLostHook(stopMusic);
    }

    int code = messageLoop();

    shutdownGame();
    if (options.music) {
        platform::setDisplayLostHook(nullptr);
        stopMusic();
    }
    killWindow();
    platform::closeDisplay();
    return code;
}

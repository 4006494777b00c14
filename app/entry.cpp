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
} // namespace

int runGame() {
    std::string detail;
    // Without a screen nobody can answer the start question: say so and stop
    // instead of waiting on a box that will never be seen.
    if (platform::openDisplay(detail) == platform::DisplayStatus::NoDisplay) {
        std::fprintf(stderr, "derivar: no display to open the game window on: %s\n",
                     detail.c_str());
        platform::closeDisplay();
        return 1;
    }

    if (platform::showMessageBox("Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                                 platform::MessageButtons::YesNo,
                                 platform::MessageIcon::Question) == platform::MessageAnswer::No) {
        shell.fullscreen = false;
    }

    if (!createWindow(kWindowTitle, 800, 600, 32, shell.fullscreen)) {
        platform::closeDisplay();
        return 0;
    }
    platform::raisePriority();
    startMusic(shell.window);

    int code = messageLoop();

    shutdownGame();
    stopMusic();
    killWindow();
    platform::closeDisplay();
    return code;
}

#include "app/shell.h"

#include "game/game.h"
#include "render/scene.h"

namespace {
bool isKeyCode(int code) {
    return code >= 0 && code < static_cast<int>(KeyState.size());
}

void onFrameTick() {
    // Stopping and starting the timer again makes the next tick a full
    // period after this one, however late this one came.
    platform::killTimer(shell.window, kFrameTimerId);
    platform::setTimer(shell.window, kFrameTimerId, kTickMs);
    if (shell.active) {
        drawFrame();
        platform::swapBuffers(shell.drawable);
    }
}
} // namespace

void handleEvent(const platform::Event& event) {
    using platform::EventKind;
    switch (event.kind) {
    case EventKind::Create:
        platform::setTimer(shell.window, kFrameTimerId, kFirstTickMs);
        break;
    case EventKind::Size:
        resizeScene(event.a, event.b);
        break;
    case EventKind::Activate:
        shell.active = event.a == 0;
        break;
    case EventKind::KeyDown:
        if (isKeyCode(event.a)) {
            KeyState[event.a] = 1;
        }
        // Any key-down quits while F12 is held, F12's own included.
        if (KeyState[kVkF12] != 0) {
            platform::postQuit(0);
        }
        break;
    case EventKind::KeyUp:
        if (isKeyCode(event.a)) {
            KeyState[event.a] = 0;
        }
        break;
    case EventKind::Close:
        // The window itself goes in killWindow(), after the loop ends.
        platform::postQuit(0);
        break;
    case EventKind::Timer:
        onFrameTick();
        break;
    }
}

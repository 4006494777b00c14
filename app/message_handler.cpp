#include "app/replay.h"
#include "app/shell.h"

#include "game/game.h"
#include "render/scene.h"

namespace {
bool isKeyCode(int code) {
    return code >= 0 && code < static_cast<int>(KeyState.size());
}

bool replaying() {
    return shell.replay != nullptr && shell.replay->running();
}

// While a replay runs, the recorded keys drive the game and the keyboard is
// ignored, but for F12, which quits, and Escape, which stops the replay and
// is then the player's own key press. True when the event ends here.
bool replayTakesKeyDown(int code) {
    if (!replaying()) {
        return false;
    }
    if (code == kVkF12) {
        platform::postQuit(0);
        return true;
    }
    if (code == kVkEscape) {
        shell.replay->stop();
        return false;
    }
    return true;
}

void setKey(int code, bool down) {
    if (!isKeyCode(code)) {
        return;
    }
    KeyState[code] = down ? 1 : 0;
    if (shell.recorder != nullptr) {
        shell.recorder->keyChanged(code, down);
    }
}

void onFrameTick() {
    // Stopping and starting the timer again makes the next tick a full
    // period after this one, however late this one came.
    platform::killTimer(shell.window, kFrameTimerId);
    platform::setTimer(shell.window, kFrameTimerId, kTickMs);
    if (!shell.active) {
        return;
    }
    if (replaying() && !shell.replay->beforeFrame()) {
        // The recording's last frame is on the screen: its session quit here.
        platform::postQuit(0);
        return;
    }
    shell.session.step();
    drawFrame(shell.session.picture());
    platform::swapBuffers(shell.drawable);
    if (shell.recorder != nullptr) {
        shell.recorder->frameDrawn();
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
        if (replayTakesKeyDown(event.a)) {
            break;
        }
        setKey(event.a, true);
        // Any key-down quits while F12 is held, F12's own included.
        if (KeyState[kVkF12] != 0) {
            platform::postQuit(0);
        }
        break;
    case EventKind::KeyUp:
        if (!replaying()) {
            setKey(event.a, false);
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

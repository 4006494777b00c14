#include "app/replay.h"
#include "app/scores.h"
#include "app/shell.h"

#include "game/game.h"
#include "render/scene.h"

#include <cstdio>

namespace {
bool isKeyCode(int code) {
    return code >= 0 && code < static_cast<int>(KeyState.size());
}

bool replaying() {
    return shell.replay != nullptr && shell.replay->running();
}

bool isPauseKey(int code) {
    return code == kVkP || code == kVkPause;
}

// Pausing is for a game in play; a paused game is resumed whatever it shows.
void togglePause() {
    if (shell.paused) {
        shell.paused = false;
    } else if (shell.session.state().playing) {
        shell.paused = true;
    }
}

// While a replay runs, the recorded keys drive the game and the keyboard is
// ignored, but for F12, which quits, P and Pause, which pause the replay,
// and Escape, which stops the replay and is then the player's own key press.
// True when the event ends here.
bool replayTakesKeyDown(int code) {
    if (!replaying()) {
        return false;
    }
    if (code == kVkF12) {
        platform::postQuit(0);
        return true;
    }
    if (isPauseKey(code)) {
        togglePause();
        return true;
    }
    if (code == kVkEscape) {
        shell.replay->stop();
        return false;
    }
    return true;
}

void setKey(int code, bool down) {
    KeyState[code] = down ? 1 : 0;
    if (shell.recorder != nullptr) {
        shell.recorder->keyChanged(code, down);
    }
    if (shell.log != nullptr) {
        shell.log->keyChanged(code, down);
    }
}

void keyDown(int code) {
    if (!isKeyCode(code)) {
        return;
    }
    if (isPauseKey(code)) {
        // The shell's own key: the game and its recording never see it.
        togglePause();
        return;
    }
    if (shell.paused && code != kVkF12) {
        // The game stands still and takes no keys until it goes on.
        return;
    }
    setKey(code, true);
    // Auto-repeat sends more key-downs of a held key: only a fresh press
    // waits to be seen.
    if (!shell.held.test(code)) {
        shell.held.set(code);
        shell.downUnseen.set(code);
    }
    shell.upWaiting.reset(code);
}

// A key released before any game frame saw it down stays down for one
// frame, so the frame after the tap acts on it as on a longer press. F12 is
// the handler's own (it quits at once) and is released at once.
void keyUp(int code) {
    if (!isKeyCode(code)) {
        return;
    }
    if (isPauseKey(code)) {
        return;
    }
    shell.held.reset(code);
    if (shell.downUnseen.test(code) && code != kVkF12) {
        shell.upWaiting.set(code);
        return;
    }
    setKey(code, false);
}

// After a game frame: every key down now has been seen, and the releases
// that waited for it are applied (stamped with the next frame).
void afterGameFrame() {
    shell.downUnseen.reset();
    if (shell.upWaiting.none()) {
        return;
    }
    for (int code = 0; code < static_cast<int>(shell.upWaiting.size()); ++code) {
        if (shell.upWaiting.test(code)) {
            setKey(code, false);
        }
    }
    shell.upWaiting.reset();
}

// Full screen to a window or back, while the game goes on: the window and
// its GL context stay, so the picture needs nothing made again. A refusal
// leaves everything as it was.
void switchFullscreen() {
    const bool full = !shell.fullscreen;
    if (full && !platform::changeDisplayMode(shell.width, shell.height, shell.colourBits)) {
        std::fprintf(stderr, "derivar: the screen refused the full-screen mode; the game stays "
                             "in a window\n");
        return;
    }
    if (!platform::setFullscreen(shell.window, full)) {
        if (full) {
            platform::restoreDisplayMode();
        }
        std::fprintf(stderr, "derivar: the window could not be switched %s\n",
                     full ? "to full screen" : "back from full screen");
        return;
    }
    if (!full) {
        platform::restoreDisplayMode();
    }
    platform::showCursor(!full);
    shell.fullscreen = full;
}

// F11 and Alt+Return are the shell's own, whatever the settings bind: their
// press switches the full screen, once however long it is held, and neither
// it nor its release reaches the game or a recording. A Return already held
// as a game key stays the game's. True when the event ends here.
bool takeFullscreenKey(const platform::Event& event) {
    const int code = event.a;
    if (!isKeyCode(code)) {
        return false;
    }
    if (event.kind == platform::EventKind::KeyUp) {
        if (!shell.switchKeys.test(code)) {
            return false;
        }
        shell.switchKeys.reset(code);
        return true;
    }
    const bool switchKey =
        code == kVkF11 || (code == kVkReturn && (event.b & platform::kAltHeld) != 0);
    // The key state follows game keys: a bound key is held as its action's.
    const int gameCode = shell.keyMap[code] != 0 ? shell.keyMap[code] : code;
    if (!switchKey || shell.held.test(gameCode)) {
        return false;
    }
    if (!shell.switchKeys.test(code)) {
        shell.switchKeys.set(code);
        switchFullscreen();
    }
    return true;
}

void onFrameTick() {
    // Stopping and starting the timer again makes the next tick a full
    // period after this one, however late this one came.
    platform::killTimer(shell.window, kFrameTimerId);
    platform::setTimer(shell.window, kFrameTimerId, kTickMs);
    if (!shell.active) {
        return;
    }
    if (shell.paused) {
        // Not a game frame: the game, the recording and the replay stand
        // still, and the last frame is shown again with the notice.
        if (shell.drawEachFrame) {
            drawFrame(shell.session.picture(), true);
            platform::swapBuffers(shell.window);
        }
        return;
    }
    if (replaying() && !shell.replay->beforeFrame()) {
        // The recording's last frame is on the screen: its session quit here.
        platform::postQuit(0);
        return;
    }
    shell.session.step();
    if (shell.log != nullptr && shell.log->frameStepped() && shell.scores != nullptr) {
        // Before the frame is drawn, so the first attract frame after the
        // game already shows how it went.
        (void)shell.scores->gameEnded(shell.log->replayToNow(), todaysDate(), stderr);
        setAttractText(shell.scores->attractText());
    }
    if (shell.drawEachFrame) {
        drawFrame(shell.session.picture(), false);
        platform::swapBuffers(shell.window);
    }
    if (shell.recorder != nullptr) {
        shell.recorder->frameDrawn();
    }
    afterGameFrame();
}

// The game key that key `code` stands for.
int gameKeyOf(int code) {
    return shell.keyMap[code] != 0 ? shell.keyMap[code] : code;
}

// Notes who holds key `event.a` now. The keyboard and a controller, two
// controllers, or two keys the settings bind to one action may hold the
// same game key at once: true when this is a release while another still
// holds it, which the game must not see.
bool releasedButStillHeld(const platform::Event& event) {
    const int code = event.a;
    const bool down = event.kind == platform::EventKind::KeyDown;
    if ((event.b & platform::kFromPad) == 0) {
        shell.keyboardHolds.set(code, down);
    } else if (down) {
        ++shell.padHolds[code];
    } else if (shell.padHolds[code] != 0) {
        --shell.padHolds[code];
    }
    if (down) {
        return false;
    }
    const int gameKey = gameKeyOf(code);
    for (int other = 0; other < static_cast<int>(shell.padHolds.size()); ++other) {
        if ((shell.keyboardHolds.test(other) || shell.padHolds[other] != 0) &&
            gameKeyOf(other) == gameKey) {
            return true;
        }
    }
    return false;
}
} // namespace

void handleEvent(const platform::Event& incoming) {
    using platform::EventKind;
    platform::Event event = incoming;
    const bool isKey = event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp;
    if (isKey && takeFullscreenKey(event)) {
        return;
    }
    if (isKey && isKeyCode(event.a) && releasedButStillHeld(event)) {
        return;
    }
    if (isKey && isKeyCode(event.a)) {
        // A key the settings bind to a game action is that action's key.
        event.a = gameKeyOf(event.a);
    }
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
    case EventKind::FocusLost:
        // The keyboard's releases now go to the other window: what it held
        // is forgotten, so that no stale hold keeps a controller's release
        // from the game.
        shell.keyboardHolds.reset();
        // Another window has the keyboard: the game must not go on unseen.
        if (shell.session.state().playing) {
            shell.paused = true;
        }
        break;
    case EventKind::KeyDown:
        if (replayTakesKeyDown(event.a)) {
            break;
        }
        keyDown(event.a);
        // Any key-down quits while F12 is held, F12's own included.
        if (KeyState[kVkF12] != 0) {
            platform::postQuit(0);
        }
        break;
    case EventKind::KeyUp:
        if (!replaying()) {
            keyUp(event.a);
        }
        break;
    case EventKind::Close:
        // The window itself goes in killWindow(), after the loop ends.
        platform::postQuit(0);
        break;
    case EventKind::Timer:
        onFrameTick();
        break;
    case EventKind::FullscreenChanged:
        // The shell's idea follows what the system did, so that the next
        // F11 switches what the player sees.
        if (shell.fullscreen != (event.a != 0)) {
            shell.fullscreen = event.a != 0;
            if (!shell.fullscreen) {
                platform::restoreDisplayMode();
            }
            platform::showCursor(!shell.fullscreen);
        }
        break;
    }
}

// The window handler: keys, F12, the frame timer, size, activation, close.
#include "shell_fixture.h"

using platform::EventKind;

namespace {

class MessageHandlerTest : public ShellTest {
  protected:
    // Runs the base fixture's set-up first; the table-driven tests call SetUp() again for each
    // case, which goes through this override and so sets the window again too.
    void SetUp() override {
        ShellTest::SetUp();
        // A window as createWindow() leaves it, without going through it.
        shell.window = reinterpret_cast<platform::Window*>(0x100);
    }
    // Handles one event at once; for key events a is the key code and b carries flags such as
    // platform::kAltHeld or platform::kFromPad.
    static void send(EventKind kind, int a = 0, int b = 0) { handleEvent({kind, a, b}); }
    // Each tick is one frame timer event, the frame that reads the key state and, during a game,
    // steps it.
    static void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            send(EventKind::Timer, kFrameTimerId);
        }
    }
};

TEST_F(MessageHandlerTest, KeyDownSetsAndKeyUpClearsTheKeyState) {
    send(EventKind::KeyDown, kVkLeft);
    EXPECT_EQ(KeyState[kVkLeft], 1);
    send(EventKind::KeyDown, kVkLeft); // auto-repeat
    EXPECT_EQ(KeyState[kVkLeft], 1);
    // 0xFF is the top code KeyState holds; codes from 256 up are ignored, as
    // CodesOutsideTheKeyStateAreIgnored checks.
    send(EventKind::KeyDown, 0xFF);
    EXPECT_EQ(KeyState[0xFF], 1);
    tick(); // a frame sees both down
    // The frame in between does not clear a key still held, and releasing Left leaves the other
    // key down.
    send(EventKind::KeyUp, kVkLeft);
    EXPECT_EQ(KeyState[kVkLeft], 0);
    EXPECT_EQ(KeyState[0xFF], 1);
    // Neither key is F12, so no quit is posted.
    EXPECT_EQ(fake_platform::countCalls("postQuit"), 0);
}

// What three frames read for a key, after key events sent in the gaps
// before each (a gap may be empty).
struct TapCase {
    const char* name;
    // One list of events per frame, handled before that frame reads and ticks; three gaps make
    // three frames.
    std::vector<std::vector<platform::Event>> gaps;
    std::vector<int> read; // KeyState[Left] as each frame reads it
};

// A key that went down and up before a frame is still read down by that one frame. In 'tap, then
// pressed again' the key is down after down, up, down, so frames one and two read 1, and the up
// before frame three gives 0.
TEST_F(MessageHandlerTest, AKeyReleasedBeforeAnyFrameSawItIsReadDownByOneFrame) {
    const platform::Event down{EventKind::KeyDown, kVkLeft, 0};
    const platform::Event up{EventKind::KeyUp, kVkLeft, 0};
    // clang-format off
    const TapCase cases[] = {
        {"tap between two frames", {{down, up}, {}, {}}, {1, 0, 0}},
        {"two taps between two frames", {{down, up, down, up}, {}, {}}, {1, 0, 0}},
        {"press held over a frame", {{down}, {up}, {}}, {1, 0, 0}},
        {"tap, then pressed again", {{down, up, down}, {}, {up}}, {1, 1, 0}},
        {"auto-repeat, then release", {{down}, {down, up}, {}}, {1, 0, 0}},
    };
    // clang-format on
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture, so nothing a previous case held carries over.
        SetUp();
        std::vector<int> read;
        for (const auto& gap : c.gaps) {
            for (const platform::Event& e : gap) {
                handleEvent(e);
            }
            // Between games the frame reads the arrows without clearing
            // them, so what it reads is the key state right before it.
            read.push_back(KeyState[kVkLeft]);
            // This frame consumes a tap that was already released, so the next read sees 0, as in
            // the first case's {1, 0, 0}.
            tick();
        }
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(MessageHandlerTest, ATapBetweenTwoFramesMovesThePiece) {
    // F1 held over one frame leaves the game playing, which the assertion checks before the test
    // goes on.
    shell.session.start(7);
    send(EventKind::KeyDown, kVkF1);
    tick();
    send(EventKind::KeyUp, kVkF1);
    ASSERT_TRUE(game.playing);
    tick();
    const int column = game.piece.column;
    // Down and, 12 ms later, up: both before the next frame.
    send(EventKind::KeyDown, kVkLeft);
    send(EventKind::KeyUp, kVkLeft);
    tick(); // reads the key: the move is asked for
    tick(); // the move is made
    // Two frames after a tap with no frame between its down and up, the piece stands exactly one
    // column left and Left is already clear.
    EXPECT_EQ(game.piece.column, column - 1);
    EXPECT_EQ(KeyState[kVkLeft], 0);
}

TEST_F(MessageHandlerTest, APausedGameStandsStillAndItsFrameIsDrawnAgain) {
    shell.session.start(7);
    send(EventKind::KeyDown, kVkF1);
    tick();
    send(EventKind::KeyUp, kVkF1);
    tick(3);
    ASSERT_TRUE(game.playing);
    const std::uint64_t frames = shell.session.frames();
    const GameState before = game;

    send(EventKind::KeyDown, kVkP);
    send(EventKind::KeyUp, kVkP);
    EXPECT_TRUE(shell.paused);
    // From here only calls made while paused are counted.
    calls().clear();
    const int swaps = fake().swaps;
    // These 2 ticks and the 40 below make the 42 paused frames expected, each drawn and swapped
    // once.
    tick(2);
    send(EventKind::KeyDown, kVkDown); // taken by nobody while paused
    tick(40);
    EXPECT_EQ(fake_platform::countCalls("drawFrame paused"), 42);
    // countCalls() matches the start of each call, so this count includes 'drawFrame paused';
    // being equal to it, no unpaused frame was drawn.
    EXPECT_EQ(fake_platform::countCalls("drawFrame"), 42) << "every frame drawn was a paused one";
    EXPECT_EQ(fake().swaps, swaps + 42);
    // The session did not advance: a paused frame redraws without stepping the game, so the
    // piece's row and fall accumulator stay as before.
    EXPECT_EQ(shell.session.frames(), frames);
    EXPECT_EQ(KeyState[kVkDown], 0);
    EXPECT_EQ(game.piece.row, before.piece.row);
    EXPECT_EQ(game.piece.fallAccumulator, before.piece.fallAccumulator);
    EXPECT_EQ(KeyState[kVkP], 0) << "the pause keys are the shell's, not the game's";

    // A single P key-down resumes; no key-up is needed.
    send(EventKind::KeyDown, kVkP);
    EXPECT_FALSE(shell.paused);
    calls().clear();
    tick();
    // The first frame after resuming is an ordinary one: the timer is restarted at 15 ms and the
    // game is drawn unpaused.
    EXPECT_EQ(calls(), (std::vector<std::string>{"killTimer 1", "setTimer 1 15", "drawFrame",
                                                 "swapBuffers"}));
    EXPECT_EQ(shell.session.frames(), frames + 1);
}

// playing overrides game.playing after the session starts; paused is the shell.paused expected
// once the events are handled.
struct PauseCase {
    const char* name;
    bool playing;
    std::vector<platform::Event> events;
    bool paused;
};

// P and Pause each toggle the pause during play, so either one undoes the other; losing the focus
// only pauses, so it leaves a pause in place and a following P resumes. Between games nothing
// pauses.
TEST_F(MessageHandlerTest, WhatPausesAndWhatGoesOn) {
    const platform::Event p{EventKind::KeyDown, kVkP, 0};
    const platform::Event pauseKey{EventKind::KeyDown, kVkPause, 0};
    const platform::Event focusLost{EventKind::FocusLost, 0, 0};
    // clang-format off
    const PauseCase cases[] = {
        {"P in play", true, {p}, true},
        {"Pause in play", true, {pauseKey}, true},
        {"P, then Pause", true, {p, pauseKey}, false},
        {"focus lost in play", true, {focusLost}, true},
        {"focus lost while paused", true, {p, focusLost}, true},
        {"focus lost, then P", true, {focusLost, p}, false},
        {"P between games", false, {p}, false},
        {"focus lost between games", false, {focusLost}, false},
    };
    // clang-format on
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shell.session.start(7);
        // Forced after start(), so the case alone decides whether a game is under way.
        game.playing = c.playing;
        for (const platform::Event& e : c.events) {
            handleEvent(e);
        }
        EXPECT_EQ(shell.paused, c.paused);
    }
}

TEST_F(MessageHandlerTest, CodesOutsideTheKeyStateAreIgnored) {
    // Codes below 0 and from 256 up; none of them may write KeyState or post a quit.
    for (int code : {-1, 256, 0x7B + 256, 100000}) {
        send(EventKind::KeyDown, code);
        send(EventKind::KeyUp, code);
    }
    EXPECT_TRUE(std::all_of(KeyState.begin(), KeyState.end(), [](auto v) { return v == 0; }));
    EXPECT_EQ(fake_platform::countCalls("postQuit"), 0);
}

struct F12Case {
    const char* name;
    std::vector<platform::Event> events;
    int quits;
};

// F12's key-down posts a quit and sets a state in which every further key-down, even an unmapped
// code, posts another; its key-up ends that state. So F12 then Left posts 2, but F12 released
// before Left posts 1.
TEST_F(MessageHandlerTest, AnyKeyDownQuitsWhileF12IsSet) {
    const F12Case cases[] = {
        {"F12 alone", {{EventKind::KeyDown, kVkF12, 0}}, 1},
        {"F12 held, then Left",
         {{EventKind::KeyDown, kVkF12, 0}, {EventKind::KeyDown, kVkLeft, 0}},
         2},
        {"F12 released before Left",
         {{EventKind::KeyDown, kVkF12, 0},
          {EventKind::KeyUp, kVkF12, 0},
          {EventKind::KeyDown, kVkLeft, 0}},
         1},
        {"F12 key-up alone", {{EventKind::KeyUp, kVkF12, 0}}, 0},
        {"unmapped code while F12 is set",
         {{EventKind::KeyDown, kVkF12, 0}, {EventKind::KeyDown, 300, 0}},
         2},
        {"Escape", {{EventKind::KeyDown, kVkEscape, 0}}, 0},
    };
    for (const F12Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const platform::Event& e : c.events) {
            handleEvent(e);
        }
        // Equal counts with and without ' 0' show that every quit posted carries code 0.
        EXPECT_EQ(fake_platform::countCalls("postQuit 0"), c.quits);
        EXPECT_EQ(fake_platform::countCalls("postQuit"), c.quits);
    }
}

struct SwitchCase {
    const char* name;
    bool fullscreen; // at the start
    // Name of the fake platform call made to fail, or empty for none.
    const char* failing;
    std::vector<platform::Event> events;
    std::vector<std::string> calls; // those of the display and the window
    bool fullscreenAfter;
};

// F11 or Alt+Return switches once per press, auto-repeat included; Return alone, or Return already
// held when Alt comes, stays a game key. When the display mode is refused nothing else is tried,
// and when the window refuses, the mode is restored; both leave the window as it was.
TEST_F(MessageHandlerTest, F11AndAltReturnSwitchTheFullScreenWhileTheGameGoesOn) {
    const platform::Event f11Down{EventKind::KeyDown, kVkF11, 0};
    const platform::Event f11Up{EventKind::KeyUp, kVkF11, 0};
    const platform::Event altReturnDown{EventKind::KeyDown, kVkReturn, platform::kAltHeld};
    const platform::Event altReturnUp{EventKind::KeyUp, kVkReturn, platform::kAltHeld};
    const platform::Event returnDown{EventKind::KeyDown, kVkReturn, 0};
    const platform::Event returnUp{EventKind::KeyUp, kVkReturn, 0};
    // Going full screen changes the display mode, then the window, then hides the cursor; the way
    // back reverses the first two and shows the cursor.
    const std::vector<std::string> toFull = {"changeDisplayMode 800x600x32", "setFullscreen on",
                                             "showCursor off"};
    const std::vector<std::string> toWindow = {"setFullscreen off", "restoreDisplayMode",
                                               "showCursor on"};
    // Two presses of F11 from a window: all six calls, ending windowed.
    std::vector<std::string> there = toFull;
    there.insert(there.end(), toWindow.begin(), toWindow.end());
    // clang-format off
    const SwitchCase cases[] = {
        {"F11 in a window", false, "", {f11Down, f11Up}, toFull, true},
        {"F11 full screen", true, "", {f11Down, f11Up}, toWindow, false},
        {"F11 held switches once", false, "", {f11Down, f11Down, f11Down, f11Up}, toFull, true},
        {"F11 twice: there and back", false, "", {f11Down, f11Up, f11Down, f11Up}, there, false},
        {"Alt+Return", false, "", {altReturnDown, altReturnUp}, toFull, true},
        {"Alt+Return, Alt let go first", true, "", {altReturnDown, returnUp}, toWindow, false},
        {"Return alone is a key", false, "", {returnDown, returnUp}, {}, false},
        {"Return held, then Alt", false, "", {returnDown, altReturnDown, altReturnUp}, {}, false},
        {"the screen refuses the mode", false, "changeDisplayMode", {f11Down, f11Up},
         {"changeDisplayMode 800x600x32"}, false},
        {"the window refuses", false, "setFullscreen", {f11Down, f11Up},
         {"changeDisplayMode 800x600x32", "setFullscreen on", "restoreDisplayMode"}, false},
    };
    // clang-format on
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The full-screen mode is taken from this size, giving changeDisplayMode 800x600x32 in the
        // expected calls.
        shell.width = 800;
        shell.height = 600;
        shell.fullscreen = c.fullscreen;
        if (c.failing[0] != '\0') {
            fake().failing.insert(c.failing);
        }
        shell.session.start(7);
        send(EventKind::KeyDown, kVkF1);
        tick();
        send(EventKind::KeyUp, kVkF1);
        tick();
        ASSERT_TRUE(game.playing);
        // Only the calls made by the keys below are compared.
        calls().clear();
        const std::uint64_t frames = shell.session.frames();
        bool keySeen = false;
        for (const platform::Event& e : c.events) {
            handleEvent(e);
            // F11 is sampled after each event and before the tick, to show it never reaches
            // KeyState at all.
            keySeen = keySeen || KeyState[kVkF11] != 0;
            tick(); // the game goes on between the keys: one step a tick
        }
        // One game step per event: switching neither pauses the game nor drops a frame.
        EXPECT_EQ(shell.session.frames(), frames + c.events.size());
        EXPECT_FALSE(keySeen) << "F11 reached the game";
        EXPECT_FALSE(shell.paused);
        std::vector<std::string> made;
        for (const std::string& line : calls()) {
            if (line.rfind("changeDisplay", 0) == 0 || line.rfind("setFullscreen", 0) == 0 ||
                line.rfind("restoreDisplay", 0) == 0 || line.rfind("showCursor", 0) == 0) {
                made.push_back(line);
            }
        }
        EXPECT_EQ(made, c.calls);
        EXPECT_EQ(shell.fullscreen, c.fullscreenAfter);
        // An Alt+Return taken by the shell must not leave Return held for the game.
        EXPECT_EQ(KeyState[kVkReturn], 0) << "Return was left down";
    }
}

// The keyboard and the controllers, or two keys bound to one action, may
// hold the same game key at once: it goes up only when the last lets go.
// Events marked kFromPad come from a controller.
TEST_F(MessageHandlerTest, AGameKeyHeldTwiceGoesUpWhenTheLastLetsGo) {
    using platform::kFromPad;
    struct Step {
        EventKind kind;
        int code;
        // 0 for the keyboard, or kFromPad for a controller.
        int from;
        int expected; // KeyState[Left] after the event (and a frame)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    constexpr int kA = 'A';
    // Each source's hold counts once: in 'keyboard, then controller' the controller's release
    // keeps Left at 1 because the keyboard still holds it, and only the keyboard's release gives
    // 0.
    const Case cases[] = {
        {"keyboard, then controller",
         {{EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyDown, kVkLeft, kFromPad, 1},
          {EventKind::KeyUp, kVkLeft, kFromPad, 1},
          {EventKind::KeyUp, kVkLeft, 0, 0}}},
        {"controller, then keyboard",
         {{EventKind::KeyDown, kVkLeft, kFromPad, 1},
          {EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyUp, kVkLeft, 0, 1},
          {EventKind::KeyUp, kVkLeft, kFromPad, 0}}},
        {"two controllers",
         {{EventKind::KeyDown, kVkLeft, kFromPad, 1},
          {EventKind::KeyDown, kVkLeft, kFromPad, 1},
          {EventKind::KeyUp, kVkLeft, kFromPad, 1},
          {EventKind::KeyUp, kVkLeft, kFromPad, 0}}},
        {"a key bound to Left and Left itself",
         {{EventKind::KeyDown, kA, 0, 1},
          {EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyUp, kA, 0, 1},
          {EventKind::KeyUp, kVkLeft, 0, 0}}},
        {"auto-repeat is one hold",
         {{EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyUp, kVkLeft, 0, 0}}},
        {"a stray controller release holds nothing",
         {{EventKind::KeyUp, kVkLeft, kFromPad, 0},
          {EventKind::KeyDown, kVkLeft, 0, 1},
          {EventKind::KeyUp, kVkLeft, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Binds A to Left, so A's presses hold the same game key as Left's own.
        shell.keyMap[kA] = kVkLeft;
        for (const Step& step : c.steps) {
            send(step.kind, step.code, step.from);
            tick();
            EXPECT_EQ(KeyState[kVkLeft], step.expected);
        }
    }
}

// Focus lost, the keyboard's releases go to another window: what it held
// no longer keeps a controller's release from the game.
TEST_F(MessageHandlerTest, LosingTheFocusForgetsWhatTheKeyboardHeld) {
    send(EventKind::KeyDown, kVkLeft);
    send(EventKind::KeyDown, kVkLeft, platform::kFromPad);
    tick();
    // Losing the focus drops the keyboard's hold, so the controller's release alone brings Left to
    // 0.
    send(EventKind::FocusLost);
    send(EventKind::KeyUp, kVkLeft, platform::kFromPad);
    EXPECT_EQ(KeyState[kVkLeft], 0);
}

TEST_F(MessageHandlerTest, AReturnBoundToAnActionPlaysWhileAltReturnSwitches) {
    // A Return bound to a game action still plays; Alt+Return does not.
    shell.keyMap[kVkReturn] = kVkDown;
    // Alt+Return goes to the shell and switches the screen, so the bound Down is not pressed.
    send(EventKind::KeyDown, kVkReturn, platform::kAltHeld);
    EXPECT_EQ(KeyState[kVkDown], 0);
    send(EventKind::KeyUp, kVkReturn, platform::kAltHeld);
    send(EventKind::KeyDown, kVkReturn);
    EXPECT_EQ(KeyState[kVkDown], 1);
    // Alt pressed while Return drops: its auto-repeat stays the game's, and
    // so does its release.
    send(EventKind::KeyDown, kVkReturn, platform::kAltHeld);
    tick();
    // This Alt+Return arrived while Return was held, so it went to the game: its repeat switched
    // nothing and its release lets Down go.
    send(EventKind::KeyUp, kVkReturn, platform::kAltHeld);
    EXPECT_EQ(KeyState[kVkDown], 0);
    // Only the first Alt+Return switched the screen.
    EXPECT_EQ(fake_platform::countCalls("setFullscreen"), 1);
}

TEST_F(MessageHandlerTest, CreateStartsTheFrameTimerAt16Ms) {
    // Creation starts the frame timer, id 1, at 16 ms; each tick afterwards restarts it at 15 ms.
    send(EventKind::Create);
    EXPECT_EQ(calls(), std::vector<std::string>{"setTimer 1 16"});
}

TEST_F(MessageHandlerTest, EveryTickRestartsTheTimerAt15MsThenDrawsAndSwaps) {
    send(EventKind::Create);
    send(EventKind::Timer, kFrameTimerId);
    send(EventKind::Timer, 42); // any timer id is handled as the frame timer
    std::vector<std::string> oneTick = {"killTimer 1", "setTimer 1 15", "drawFrame", "swapBuffers"};
    std::vector<std::string> expected = {"setTimer 1 16"};
    expected.insert(expected.end(), oneTick.begin(), oneTick.end());
    expected.insert(expected.end(), oneTick.begin(), oneTick.end());
    EXPECT_EQ(calls(), expected);
    // The timer left running is the 15 ms one.
    EXPECT_EQ(fake().timers.at(kFrameTimerId), 15);
    EXPECT_EQ(fake().swaps, 2);
}

TEST_F(MessageHandlerTest, NothingIsDrawnWhileMinimised) {
    // An Activate event with 1 marks the window minimised and inactive.
    send(EventKind::Activate, 1); // minimised
    EXPECT_FALSE(shell.active);
    send(EventKind::Timer, kFrameTimerId);
    send(EventKind::Timer, kFrameTimerId);
    EXPECT_EQ(fake_platform::countCalls("drawFrame"), 0);
    EXPECT_EQ(fake().swaps, 0);
    // The timer keeps running so that drawing resumes on restore.
    EXPECT_EQ(fake_platform::countCalls("setTimer 1 15"), 2);

    send(EventKind::Activate, 0); // restored, or deactivated without minimising
    EXPECT_TRUE(shell.active);
    send(EventKind::Timer, kFrameTimerId);
    EXPECT_EQ(fake_platform::countCalls("drawFrame"), 1);
    EXPECT_EQ(fake().swaps, 1);
}

TEST_F(MessageHandlerTest, SizePassesTheClientSizeToTheProjection) {
    send(EventKind::Size, 1024, 700);
    // A zero height is passed through unchanged.
    send(EventKind::Size, 640, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"resizeScene 1024 700", "resizeScene 640 0"}));
}

TEST_F(MessageHandlerTest, CloseQuitsWithCodeZeroAndLeavesTheWindow) {
    send(EventKind::Close);
    EXPECT_EQ(calls(), std::vector<std::string>{"postQuit 0"});
    // Close asks the loop to quit but leaves the window handle set.
    EXPECT_NE(shell.window, nullptr);
}

} // namespace

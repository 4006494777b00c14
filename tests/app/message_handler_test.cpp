// The window handler: keys, F12, the frame timer, size, activation, close.
#include "shell_fixture.h"

using platform::EventKind;

namespace {

class MessageHandlerTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A window as createWindow() leaves it, without going through it.
        shell.window = reinterpret_cast<platform::Window*>(0x100);
        shell.drawable = reinterpret_cast<platform::Drawable*>(0x200);
    }
    static void send(EventKind kind, int a = 0, int b = 0) { handleEvent({kind, a, b}); }
};

TEST_F(MessageHandlerTest, KeyDownSetsAndKeyUpClearsTheKeyState) {
    send(EventKind::KeyDown, kVkLeft);
    EXPECT_EQ(KeyState[kVkLeft], 1);
    send(EventKind::KeyDown, kVkLeft); // auto-repeat
    EXPECT_EQ(KeyState[kVkLeft], 1);
    send(EventKind::KeyDown, 0xFF);
    EXPECT_EQ(KeyState[0xFF], 1);
    send(EventKind::KeyUp, kVkLeft);
    EXPECT_EQ(KeyState[kVkLeft], 0);
    EXPECT_EQ(KeyState[0xFF], 1);
    EXPECT_EQ(fake_platform::countCalls("postQuit"), 0);
}

TEST_F(MessageHandlerTest, CodesOutsideTheKeyStateAreIgnored) {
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
        EXPECT_EQ(fake_platform::countCalls("postQuit 0"), c.quits);
        EXPECT_EQ(fake_platform::countCalls("postQuit"), c.quits);
    }
}

TEST_F(MessageHandlerTest, CreateStartsTheFrameTimerAt16Ms) {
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
    EXPECT_EQ(fake().timers.at(kFrameTimerId), 15);
    EXPECT_EQ(fake().swaps, 2);
}

TEST_F(MessageHandlerTest, NothingIsDrawnWhileMinimised) {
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
    send(EventKind::Size, 640, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"resizeScene 1024 700", "resizeScene 640 0"}));
}

TEST_F(MessageHandlerTest, CloseQuitsWithCodeZeroAndLeavesTheWindow) {
    send(EventKind::Close);
    EXPECT_EQ(calls(), std::vector<std::string>{"postQuit 0"});
    EXPECT_NE(shell.window, nullptr);
}

} // namespace

// The SDL event queue, timers, quit message and quit signals, on SDL's dummy video driver
// (no display needed). Timer periods are short and only the order of events
// is checked, never their timing.
#include "platform/events.h"
#include "platform/message_box.h"
#include "platform/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using platform::Event;
using platform::EventKind;

class SdlEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string detail;
        ASSERT_EQ(platform::openDisplay(detail), platform::DisplayStatus::Available) << detail;
    }
    void TearDown() override { platform::closeDisplay(); }

    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // Any non-null value serves as the timer's window.
    platform::Window* window = reinterpret_cast<platform::Window*>(0x100);
};

TEST_F(SdlEventsTest, QuitComesOutWithItsCode) {
    platform::postQuit(5);
    Event event;
    EXPECT_EQ(platform::getEvent(event), 0);
    EXPECT_EQ(event.a, 5);
}

// A quit signal is taken by the game, not by its default action: the loop
// sees one Close for it, and no box is shown any more (an OK box's text goes
// to stderr instead).
TEST_F(SdlEventsTest, AQuitSignalBecomesOneCloseAndEndsTheBoxes) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TearDown();
        std::signal(signal, SIG_DFL);
        SetUp();
        ASSERT_EQ(std::raise(signal), 0);
        Event event;
        ASSERT_EQ(platform::getEvent(event), 1);
        EXPECT_EQ(event.kind, EventKind::Close);
        platform::postQuit(0);
        EXPECT_EQ(platform::getEvent(event), 0);

        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::showMessageBox("Direct-X error", "ERROR", platform::MessageButtons::Ok,
                                           platform::MessageIcon::None),
                  platform::MessageAnswer::Quit);
        EXPECT_EQ(platform::showMessageBox("Question?", "Q", platform::MessageButtons::YesNo,
                                           platform::MessageIcon::Question),
                  platform::MessageAnswer::Quit);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Direct-X error\n");
    }
}

// A game started with SIGINT ignored (nohup, a script's job in the
// background) leaves it so.
TEST_F(SdlEventsTest, AnIgnoredSignalStaysIgnored) {
    TearDown();
    std::signal(SIGINT, SIG_IGN);
    SetUp();
    ASSERT_EQ(std::raise(SIGINT), 0);
    platform::postQuit(4);
    Event event;
    EXPECT_EQ(platform::getEvent(event), 0);
    EXPECT_EQ(event.a, 4);
    TearDown();
    std::signal(SIGINT, SIG_DFL);
    SetUp();
}

TEST_F(SdlEventsTest, WindowEventsBecomeTheShellsActivationAndFocus) {
    struct Case {
        const char* name;
        Uint8 sdl;
        EventKind kind;
        int a;
    };
    // clang-format off
    const Case cases[] = {
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, EventKind::Activate, 1},
        {"restored", SDL_WINDOWEVENT_RESTORED, EventKind::Activate, 0},
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, EventKind::Activate, 0},
        {"focus lost to another window", SDL_WINDOWEVENT_FOCUS_LOST, EventKind::FocusLost, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event in{};
        in.type = SDL_WINDOWEVENT;
        in.window.event = c.sdl;
        in.window.windowID = 4242; // no such window: not minimised
        ASSERT_EQ(SDL_PushEvent(&in), 1) << SDL_GetError();
        Event event;
        ASSERT_EQ(platform::getEvent(event), 1);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.a, c.a);
    }
}

TEST_F(SdlEventsTest, ATimerKeepsAtMostOneTickWaiting) {
    ASSERT_TRUE(platform::setTimer(window, 1, 2));
    Event event;
    ASSERT_EQ(platform::getEvent(event), 1); // the first tick
    EXPECT_EQ(event.kind, EventKind::Timer);
    EXPECT_EQ(event.a, 1);
    sleepMs(60); // many periods pass while the window thread is busy
    platform::postQuit(7);
    int ticks = 0;
    while (platform::getEvent(event) == 1) {
        EXPECT_EQ(event.kind, EventKind::Timer);
        ++ticks;
    }
    EXPECT_EQ(event.a, 7);
    EXPECT_LE(ticks, 1);
    EXPECT_TRUE(platform::killTimer(window, 1));
}

TEST_F(SdlEventsTest, KillingATimerDropsItsWaitingTick) {
    ASSERT_TRUE(platform::setTimer(window, 1, 2));
    Event event;
    ASSERT_EQ(platform::getEvent(event), 1);
    sleepMs(20); // the next tick is waiting in the queue now
    ASSERT_TRUE(platform::killTimer(window, 1));
    platform::postQuit(3);
    ASSERT_EQ(platform::getEvent(event), 0);
    EXPECT_EQ(event.a, 3);
    EXPECT_FALSE(platform::killTimer(window, 1)); // no longer running
}

TEST_F(SdlEventsTest, RestartingATimerGivesANewPeriodAndTicksAgain) {
    ASSERT_TRUE(platform::setTimer(window, 1, 2));
    sleepMs(30);
    // Kill and start again, as the window handler does on every tick: the
    // tick waiting from before is dropped, a fresh one follows.
    ASSERT_TRUE(platform::killTimer(window, 1));
    ASSERT_TRUE(platform::setTimer(window, 1, 2));
    Event event;
    ASSERT_EQ(platform::getEvent(event), 1);
    EXPECT_EQ(event.kind, EventKind::Timer);
    EXPECT_TRUE(platform::killTimer(window, 1));
}

TEST_F(SdlEventsTest, NoTickComesBeforeItsPeriodHasPassed) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::setTimer(window, 1, 40));
    Event event;
    ASSERT_EQ(platform::getEvent(event), 1);
    EXPECT_EQ(event.kind, EventKind::Timer);
    auto waited = std::chrono::steady_clock::now() - start;
    // A lower bound only: how late a tick comes depends on the machine.
    EXPECT_GE(waited, std::chrono::milliseconds(39));
    EXPECT_TRUE(platform::killTimer(window, 1));
}

TEST_F(SdlEventsTest, TimersBelongToTheirWindow) {
    auto* other = reinterpret_cast<platform::Window*>(0x200);
    ASSERT_TRUE(platform::setTimer(window, 1, 50));
    EXPECT_FALSE(platform::killTimer(other, 1));
    EXPECT_TRUE(platform::killTimer(window, 1));
    EXPECT_FALSE(platform::setTimer(window, 2, 0));
}

TEST(SdlDisplay, AFallbackDriverNobodyAskedForMeansNoDisplay) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string detail;
    EXPECT_EQ(platform::openDisplay(detail), platform::DisplayStatus::NoDisplay);
    EXPECT_FALSE(detail.empty());
    platform::closeDisplay();
}

} // namespace

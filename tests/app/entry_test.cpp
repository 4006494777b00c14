// The program as a whole on the fake platform: the start question, the
// full-screen fallback, the loop and the quit path.
#include "shell_fixture.h"

#include <ctime>
#include <optional>

using platform::EventKind;
using platform::MessageAnswer;

namespace {

using Calls = std::vector<std::string>;
using EntryTest = ShellTest;

// With no display, the run must stop after only opening and closing it, with status 1, no box, and
// a message on stderr.
TEST_F(EntryTest, NoDisplayExitsWithStatusOneBeforeAnyBox) {
    fake().display = platform::DisplayStatus::NoDisplay;
    testing::internal::CaptureStderr();
    int status = runGame();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(fake().boxes.empty());
    EXPECT_EQ(calls(), (Calls{"openDisplay", "closeDisplay"}));
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

TEST_F(EntryTest, TheStartQuestionIsAskedFirst) {
    // Close is queued so that the run ends as soon as the loop reads its first event.
    fake().answers = {MessageAnswer::No};
    fake_platform::queueEvent(EventKind::Close);
    EXPECT_EQ(runGame(), 0);
    ASSERT_FALSE(fake().boxes.empty());
    EXPECT_EQ(fake().boxes[0].text, "Would You Like To Run In Fullscreen Mode?");
    EXPECT_EQ(fake().boxes[0].caption, "Start FullScreen?");
    EXPECT_EQ(fake().boxes[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(fake().boxes[0].icon, platform::MessageIcon::Question);
    // Index 1: the question comes straight after openDisplay, before any other platform call.
    EXPECT_EQ(calls()[1], "messageBox Start FullScreen?");
}

// One row of the start table. answers are handed out in order, one per box shown, and modeRefused
// makes changeDisplayMode fail.
struct StartCase {
    const char* name;
    StartMode start;
    std::vector<MessageAnswer> answers;
    bool modeRefused;
    const char* window; // the createWindow line, or null when none is made
    bool runs;          // music started and the loop entered
    int questions;      // boxes captioned "Start FullScreen?"
    bool explained;     // a question went unanswered and stderr says what the game did
};

TEST_F(EntryTest, StartAnswersOptionsAndTheFullScreenFallback) {
    const char* windowed = "createWindow DERIVAR 800x600 windowed colour 32 depth 16";
    const char* full = "createWindow DERIVAR 800x600 fullscreen colour 32 depth 16";
    using enum StartMode;
    using enum MessageAnswer;
    // With Ask, a Yes asks for full screen and a second answer goes to the fallback box. That box
    // has another caption, so questions stays 1. The --fullscreen rows skip the start question but
    // can still meet the fallback. "no, mode never asked" shows a refusal that is never reached
    // changes nothing.
    const StartCase cases[] = {
        // clang-format off
        // name                         start       answers     refused  window  runs  questions  explained
        {"no",                          Ask,        {No},       false, windowed, true,  1, false},
        {"yes",                         Ask,        {Yes},      false, full,     true,  1, false},
        {"box failed: windowed",        Ask,        {Failed},   false, windowed, true,  1, true},
        {"yes, refused, yes",           Ask,        {Yes, Yes}, true,  windowed, true,  1, false},
        {"yes, refused, no",            Ask,        {Yes, No},  true,  nullptr,  false, 1, false},
        {"yes, refused, box failed",    Ask,        {Yes},      true,  windowed, true,  1, true},
        {"no, mode never asked",        Ask,        {No},       true,  windowed, true,  1, false},
        {"--windowed",                  Windowed,   {},         false, windowed, true,  0, false},
        {"--windowed, mode refused",    Windowed,   {},         true,  windowed, true,  0, false},
        {"--fullscreen",                Fullscreen, {},         false, full,     true,  0, false},
        {"--fullscreen, refused, yes",  Fullscreen, {Yes},      true,  windowed, true,  0, false},
        {"--fullscreen, refused, no",   Fullscreen, {No},       true,  nullptr,  false, 0, false},
        {"quit at the question",        Ask,        {Quit},     false, nullptr,  false, 1, false},
        {"yes, refused, quit",          Ask,        {Yes, Quit}, true, nullptr,  false, 1, false},
        {"--fullscreen, refused, quit", Fullscreen, {Quit},     true,  nullptr,  false, 0, false},
        // clang-format on
    };
    // Each row calls SetUp() again so that it starts from a fresh fake with no calls recorded;
    // SCOPED_TRACE tags any failure with the row's name.
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake().answers = {c.answers.begin(), c.answers.end()};
        if (c.modeRefused) {
            fake().failing = {"changeDisplayMode"};
        }
        // F12 makes any row that reaches the loop quit at its first event; rows that stop earlier
        // never read it.
        fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
        GameOptions options;
        options.start = c.start;
        testing::internal::CaptureStderr();
        // Every row ends with status 0, including those that make no window.
        EXPECT_EQ(runGame(options), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.window != nullptr) {
            EXPECT_EQ(fake_platform::countCalls(c.window), 1);
        } else {
            EXPECT_EQ(fake_platform::countCalls("createWindow"), 0);
        }
        EXPECT_EQ(fake_platform::countCalls("messageBox Start FullScreen?"), c.questions);
        EXPECT_EQ(fake_platform::countCalls("startMusic"), c.runs ? 1 : 0);
        EXPECT_EQ(fake_platform::countCalls("raisePriority"), c.runs ? 1 : 0);
        EXPECT_EQ(fake_platform::countCalls("stopMusic"), c.runs ? 1 : 0);
        // The display is closed exactly once on every path.
        EXPECT_EQ(fake_platform::countCalls("closeDisplay"), 1);
        // Whatever happened, the desktop and the cursor are back.
        EXPECT_FALSE(fake().fullscreenMode);
        EXPECT_TRUE(fake().cursorShown);
        // An unanswered question is explained once, with what the game did.
        EXPECT_EQ(err.find("starts in a window") != std::string::npos, c.explained) << err;
        // find equals rfind both when the phrase is absent (npos) and when it appears once, so a
        // second explanation fails this check.
        EXPECT_EQ(err.find("starts in a window"), err.rfind("starts in a window")) << err;
    }
}

// After a normal quit the live hook is cleared, while the fake keeps the last one set; calling
// that one must stop the music once more.
TEST_F(EntryTest, LosingTheDisplayStopsTheMusic) {
    fake().answers = {MessageAnswer::No};
    fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
    EXPECT_EQ(runGame(), 0);
    // Cleared before the music stops on the normal way out...
    EXPECT_EQ(fake().displayLostHook, nullptr);
    ASSERT_NE(fake().lastDisplayLostHook, nullptr);
    // ...and while it was set, it was the music's stop.
    const int stopsBefore = fake_platform::countCalls("stopMusic");
    fake().lastDisplayLostHook();
    EXPECT_EQ(fake_platform::countCalls("stopMusic"), stopsBefore + 1);
}

TEST_F(EntryTest, WithoutMusicNoSongIsStartedOrStopped) {
    fake().answers = {MessageAnswer::No};
    fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);
    fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
    GameOptions options;
    options.music = false;
    EXPECT_EQ(runGame(options), 0);
    // One timer tick gives one drawn frame even without music.
    EXPECT_EQ(fake_platform::countCalls("drawFrame"), 1);
    EXPECT_EQ(fake_platform::countCalls("startMusic"), 0);
    EXPECT_EQ(fake_platform::countCalls("stopMusic"), 0);
    // Four entries from shutdownGame on, against the six seen with music in
    // RunsTheLoopThenQuitsInOrder.
    EXPECT_EQ(callsFrom("shutdownGame").size(), 4u); // the quit path runs in full
}

// A context that cannot be created must leave exactly this line on stderr, return 1, and never
// start music or raise the priority.
TEST_F(EntryTest, FailedWindowCreationSaysWhyAndEndsWithStatusOneAndNoMusic) {
    fake().answers = {MessageAnswer::No};
    fake().failing = {"createContext"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(runGame(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "derivar: the game window could not be made: Can't Create A GL Rendering "
              "Context.\n");
    EXPECT_EQ(fake_platform::countCalls("startMusic"), 0);
    EXPECT_EQ(fake_platform::countCalls("raisePriority"), 0);
    EXPECT_EQ(calls().back(), "closeDisplay");
}

// Yes, then a refused mode, then No: the closing notice is the last box shown, and the status is
// still 0.
TEST_F(EntryTest, TurningDownTheWindowInsteadOfTheFullScreenEndsWithStatusZero) {
    // Full screen asked for, the mode refused, and "No" to a window instead.
    fake().answers = {MessageAnswer::Yes, MessageAnswer::No};
    fake().failing = {"changeDisplayMode"};
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(fake().boxes.back().text, "Program Will Now Close.");
    EXPECT_EQ(fake_platform::countCalls("startMusic"), 0);
}

TEST_F(EntryTest, AQuitAskedForDuringAQuestionEndsTheStartWithoutAnotherBox) {
    // The start question: nothing was made, so nothing is released.
    fake().answers = {MessageAnswer::Quit};
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(calls(), (Calls{"openDisplay", "messageBox Start FullScreen?", "closeDisplay"}));

    // The fallback question: no "Program Will Now Close." after it.
    SetUp();
    // Yes, then a refused mode, then Quit at the fallback box: exactly two boxes, the last one the
    // "Open GL" question.
    fake().answers = {MessageAnswer::Yes, MessageAnswer::Quit};
    fake().failing = {"changeDisplayMode"};
    EXPECT_EQ(runGame(), 0);
    ASSERT_EQ(fake().boxes.size(), 2u);
    EXPECT_EQ(fake().boxes.back().caption, "Open GL");
    EXPECT_EQ(calls().back(), "closeDisplay");
}

// Events: tick, failed wait, Left down, tick, F12, tick. Three drawFrame calls prove that the tick
// queued after F12 is still handled. KeyState[kVkLeft] stays 1 because no key-up follows.
TEST_F(EntryTest, RunsTheLoopThenQuitsInOrder) {
    fake().answers = {MessageAnswer::No};
    fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);
    fake_platform::queueWaitFailure(); // a failed wait is simply retried
    fake_platform::queueEvent(EventKind::KeyDown, kVkLeft);
    fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);
    fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
    // Queued before F12's quit: still handled, the quit comes behind it.
    fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);

    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(fake_platform::countCalls("drawFrame"), 3);
    EXPECT_EQ(KeyState[kVkLeft], 1);

    // Music starts only after the scene is set up and the priority raised, and the display-lost
    // hook is set right after it.
    Calls start = callsFrom("initScene");
    ASSERT_GE(start.size(), 3u);
    EXPECT_EQ(Calls(start.begin(), start.begin() + 3),
              (Calls{"initScene", "raisePriority", "startMusic"}));
    EXPECT_EQ(callsFrom("startMusic")[1], "setDisplayLostHook");
    // The windowed quit order: the hook is cleared before the music stops, and the window goes
    // before its class and the display.
    EXPECT_EQ(callsFrom("shutdownGame"),
              (Calls{"shutdownGame", "setDisplayLostHook none", "stopMusic", "destroyWindow",
                     "unregisterWindowClass", "closeDisplay"}));
}

// afterFirstPiece replays what the run should have drawn, so equal states mean the run seeded from
// the given value.
TEST_F(EntryTest, StartsTheGameFromTheChosenSeedOrElseTheClock) {
    // The first piece takes two draws (shape, colour) from the seed.
    auto afterFirstPiece = [](std::uint32_t seed) {
        seedRandom(static_cast<std::int32_t>(seed));
        randomInt();
        randomInt();
        return randomState();
    };
    // Up to the quit, no frame is stepped: the draws are the first piece's.
    auto start = [this](std::optional<std::uint32_t> seed) {
        SetUp();
        fake().answers = {MessageAnswer::No};
        fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
        GameOptions options;
        options.seed = seed;
        EXPECT_EQ(runGame(options), 0);
        return randomState();
    };
    // Under C++20 the cast wraps seeds above INT32_MAX, so 3000000000 becomes −1294967296 and
    // 4294967295 becomes −1; seed() must still report the unsigned value.
    for (std::uint32_t seed : {0u, 12345u, 3000000000u, 4294967295u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(start(seed), afterFirstPiece(seed));
        EXPECT_EQ(shell.session.seed(), seed);
    }

    // Without a seed, the clock read before and after the run brackets the seed the session took.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    const std::uint32_t drawn = start(std::nullopt);
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_GE(shell.session.seed(), before);
    EXPECT_LE(shell.session.seed(), after);
    EXPECT_EQ(drawn, afterFirstPiece(shell.session.seed()));
}

// Closing a full-screen window goes through postQuit 0 into the same shutdown, which also restores
// the display mode and shows the cursor before the window is destroyed.
TEST_F(EntryTest, ClosingTheWindowQuitsThroughTheSamePath) {
    fake().answers = {MessageAnswer::Yes};
    fake_platform::queueEvent(EventKind::Close);
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(callsFrom("postQuit"),
              (Calls{"postQuit 0", "shutdownGame", "setDisplayLostHook none", "stopMusic",
                     "restoreDisplayMode", "showCursor on", "destroyWindow",
                     "unregisterWindowClass", "closeDisplay"}));
}

} // namespace

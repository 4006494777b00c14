// createWindow() and killWindow(): the steps, their order, and every failure
// message with its caption, icon and teardown.
#include "assets/resources.h"
#include "shell_fixture.h"

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

using Calls = std::vector<std::string>;

// The exact log of a windowed start. The class is registered before the window is made, the timer
// is set and the window shown before the swap control is bound, and initScene runs last, after the
// scene is sized.
const Calls kWindowedStart = {
    "setCreationSize 800 600",
    "registerWindowClass",
    "createWindow DERIVAR 800x600 windowed colour 32 depth 16",
    "setTimer 1 16",
    "showWindow",
    "bindSwapControl",
    "resizeScene 800 600",
    "initScene",
};

using WindowTest = ShellTest;

// Comparing the whole log also proves that a windowed start never changes the display mode or
// touches the cursor.
TEST_F(WindowTest, WindowedStartRunsEveryStepInOrder) {
    EXPECT_TRUE(createWindow("DERIVAR", 800, 600, 32, false));
    EXPECT_EQ(calls(), kWindowedStart);
    EXPECT_TRUE(fake().boxes.empty());
    EXPECT_NE(shell.window, nullptr);
    EXPECT_EQ(shell.width, 800);
    EXPECT_EQ(shell.height, 600);
    EXPECT_FALSE(shell.fullscreen);
    // The swap control handed to the scene reaches the platform.
    ASSERT_NE(boundSwapControl.setInterval, nullptr);
    // The scene receives the swap control at bindSwapControl, and each call to it reaches the
    // platform as setSwapInterval.
    boundSwapControl.setInterval(1);
    EXPECT_EQ(calls().back(), "setSwapInterval 1");
}

// Only the first five calls are compared. In fullscreen the display mode changes and the cursor is
// hidden, in that order, before the window is created.
TEST_F(WindowTest, FullScreenSwitchesTheModeAndHidesTheCursor) {
    EXPECT_TRUE(createWindow("DERIVAR", 800, 600, 32, true));
    Calls expected = {"setCreationSize 800 600", "registerWindowClass",
                      "changeDisplayMode 800x600x32", "showCursor off",
                      "createWindow DERIVAR 800x600 fullscreen colour 32 depth 16"};
    EXPECT_EQ(Calls(calls().begin(), calls().begin() + 5), expected);
    EXPECT_TRUE(shell.fullscreen);
    EXPECT_FALSE(fake().cursorShown);
    EXPECT_TRUE(fake().boxes.empty());
}

// A refused mode asks one Yes/No question. After Yes the window is made windowed, and showCursor
// is never called, so the cursor stays shown.
TEST_F(WindowTest, RefusedModeAndYesFallsBackToAWindowWithTheCursorShown) {
    fake().failing = {"changeDisplayMode"};
    fake().answers = {MessageAnswer::Yes};
    EXPECT_TRUE(createWindow("DERIVAR", 800, 600, 32, true));
    ASSERT_EQ(fake().boxes.size(), 1u);
    const fake_platform::ShownBox& box = fake().boxes[0];
    EXPECT_EQ(box.text, "The Requested Fullscreen Mode Is Not Supported By\n"
                        "Your Video Card. Use Windowed Mode Instead?");
    EXPECT_EQ(box.caption, "Open GL");
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    EXPECT_FALSE(shell.fullscreen);
    EXPECT_TRUE(fake().cursorShown);
    EXPECT_EQ(fake_platform::countCalls("showCursor"), 0);
    // indexOf gives -1 when the line is missing, so >= 0 means the windowed creation appears
    // somewhere in the log.
    EXPECT_EQ(indexOf("createWindow DERIVAR 800x600 windowed colour 32 depth 16") >= 0, true);
}

// After No, a second box (Stop icon) says the program closes, and createWindow returns false
// before any window call. The test expects no unregister and no display restore to follow.
TEST_F(WindowTest, RefusedModeAndNoClosesWithoutTeardown) {
    fake().failing = {"changeDisplayMode"};
    fake().answers = {MessageAnswer::No};
    EXPECT_FALSE(createWindow("DERIVAR", 800, 600, 32, true));
    ASSERT_EQ(fake().boxes.size(), 2u);
    EXPECT_EQ(fake().boxes[1].text, "Program Will Now Close.");
    EXPECT_EQ(fake().boxes[1].caption, "ERROR");
    EXPECT_EQ(fake().boxes[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(fake().boxes[1].icon, MessageIcon::Stop);
    EXPECT_EQ(fake_platform::countCalls("createWindow"), 0);
    EXPECT_EQ(fake_platform::countCalls("unregisterWindowClass"), 0);
    EXPECT_EQ(fake_platform::countCalls("restoreDisplayMode"), 0);
}

// Failed means the question itself could not be shown. createWindow then goes on windowed, as
// after Yes, and reports this on stderr rather than in a box.
TEST_F(WindowTest, RefusedModeWithAQuestionThatCannotBeShownStaysWindowed) {
    fake().failing = {"changeDisplayMode"};
    fake().answers = {MessageAnswer::Failed};
    // Capturing must begin before the call so that the stderr note is caught.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(createWindow("DERIVAR", 800, 600, 32, true));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake().boxes.size(), 1u); // no "Program Will Now Close."
    EXPECT_FALSE(shell.fullscreen);
    EXPECT_TRUE(fake().cursorShown);
    EXPECT_GE(indexOf("createWindow DERIVAR 800x600 windowed colour 32 depth 16"), 0);
    EXPECT_NE(err.find("starts in a window"), std::string::npos) << err;
}

struct StartFailure {
    const char* failing; // the step that fails
    const char* text;
    Calls teardown; // what killWindow() releases before the box
};

// Every step after class registration that fails shows one ERROR box with its own text, after the
// teardown that the step needs.
TEST_F(WindowTest, EachFailingStepTearsDownThenReportsItsMessage) {
    const Calls windowMade = {"destroyWindow", "unregisterWindowClass"};
    const StartFailure cases[] = {
        {"createWindow", "Window Creation Error.", {"unregisterWindowClass"}},
        {"getDeviceContext", "Can't Create A GL Device Context.", windowMade},
        {"choosePixelFormat", "Can't Find A Suitable PixelFormat.", windowMade},
        {"setPixelFormat", "Can't Set The PixelFormat.", windowMade},
        {"createContext", "Can't Create A GL Rendering Context.", windowMade},
        {"makeCurrent", "Can't Activate The GL Rendering Context.", windowMade},
        {"initScene", "Initialization Failed.", windowMade},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.failing);
        // The loop runs inside one test, so SetUp is called by hand to give each case a fresh
        // fake, shell and program state.
        SetUp();
        // initScene is not a platform call, so it is made to fail through initSceneResult rather
        // than the fake's failing list.
        const bool scene = std::string(c.failing) == "initScene";
        if (scene) {
            initSceneResult = false;
        } else {
            fake().failing = {c.failing};
        }
        EXPECT_FALSE(createWindow("DERIVAR", 800, 600, 32, false));

        ASSERT_EQ(fake().boxes.size(), 1u);
        EXPECT_EQ(fake().boxes[0].text, c.text);
        EXPECT_EQ(fake().boxes[0].caption, "ERROR");
        EXPECT_EQ(fake().boxes[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(fake().boxes[0].icon, MessageIcon::Exclamation);

        // The calls after the failing step: the teardown, then the box. A
        // window whose making failed never got its timer or was shown.
        Calls after = callsFrom(scene ? "initScene" : "createWindow");
        ASSERT_FALSE(after.empty());
        // Drops the failing call itself, leaving only what followed it.
        after.erase(after.begin());
        Calls expected = c.teardown;
        expected.push_back("messageBox ERROR");
        EXPECT_EQ(after, expected);
        EXPECT_EQ(shell.window, nullptr);
    }
}

// Registration fails before any window or display mode exists, even with fullscreen asked for, so
// the log ends with the box.
TEST_F(WindowTest, FailedClassRegistrationReportsWithNothingToTearDown) {
    fake().failing = {"registerWindowClass"};
    EXPECT_FALSE(createWindow("DERIVAR", 800, 600, 32, true));
    EXPECT_EQ(calls(),
              (Calls{"setCreationSize 800 600", "registerWindowClass", "messageBox ERROR"}));
    ASSERT_EQ(fake().boxes.size(), 1u);
    EXPECT_EQ(fake().boxes[0].text, "Failed To Register The Window Class.");
    EXPECT_EQ(fake().boxes[0].icon, MessageIcon::Exclamation);
}

// In fullscreen the desktop mode is restored and the cursor shown again before the window is
// destroyed and its class unregistered.
TEST_F(WindowTest, KillWindowReleasesInOrderAndRestoresTheDesktop) {
    ASSERT_TRUE(createWindow("DERIVAR", 800, 600, 32, true));
    calls().clear();
    killWindow();
    EXPECT_EQ(calls(), (Calls{"restoreDisplayMode", "showCursor on", "destroyWindow",
                              "unregisterWindowClass"}));
    EXPECT_TRUE(fake().cursorShown);
    EXPECT_FALSE(fake().fullscreenMode);
    EXPECT_TRUE(fake().boxes.empty());
}

// Each failed release shows one Information box captioned SHUTDOWN ERROR, and the releases after
// it still run.
TEST_F(WindowTest, EachFailedReleaseIsReportedAndTheRestStillRuns) {
    const std::pair<const char*, const char*> cases[] = {
        {"releaseCurrent", "Release Of DC And RC Failed."},
        {"deleteContext", "Release Rendering Context Failed."},
        {"releaseDeviceContext", "Release Device Context Failed."},
        {"destroyWindow", "Could Not Release hWnd."},
        {"unregisterWindowClass", "Could Not Unregister Class."},
    };
    for (const auto& [failing, text] : cases) {
        SCOPED_TRACE(failing);
        SetUp();
        ASSERT_TRUE(createWindow("DERIVAR", 800, 600, 32, false));
        fake().failing = {failing};
        calls().clear();
        killWindow();
        ASSERT_EQ(fake().boxes.size(), 1u);
        EXPECT_EQ(fake().boxes[0].text, text);
        EXPECT_EQ(fake().boxes[0].caption, "SHUTDOWN ERROR");
        EXPECT_EQ(fake().boxes[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(fake().boxes[0].icon, MessageIcon::Information);
        // Every release ran.
        EXPECT_EQ(fake_platform::countCalls("destroyWindow"), 1);
        EXPECT_EQ(fake_platform::countCalls("unregisterWindowClass"), 1);
        EXPECT_EQ(shell.window, nullptr);
    }
    // Several failures: each says so, in the order the releases run.
    SetUp();
    ASSERT_TRUE(createWindow("DERIVAR", 800, 600, 32, false));
    // The failing list is given out of order, yet the boxes follow the release order: context,
    // window, class.
    fake().failing = {"destroyWindow", "releaseCurrent", "unregisterWindowClass"};
    killWindow();
    ASSERT_EQ(fake().boxes.size(), 3u);
    EXPECT_EQ(fake().boxes[0].text, "Release Of DC And RC Failed.");
    EXPECT_EQ(fake().boxes[1].text, "Could Not Release hWnd.");
    EXPECT_EQ(fake().boxes[2].text, "Could Not Unregister Class.");
}

// The embedded icon is kWindowIconSize pixels square at 4 bytes a pixel, and those same bytes
// reach the platform in both modes.
TEST_F(WindowTest, TheWindowAsksForTheEmbeddedIcon) {
    const EmbeddedResource icon = windowIcon();
    ASSERT_EQ(icon.size, 4u * kWindowIconSize * kWindowIconSize);
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        SetUp();
        ASSERT_TRUE(createWindow("DERIVAR", 800, 600, 32, fullscreen));
        EXPECT_EQ(fake().iconWidth, kWindowIconSize);
        EXPECT_EQ(fake().iconHeight, kWindowIconSize);
        EXPECT_TRUE(fake().iconPixels ==
                    std::vector<std::uint8_t>(icon.data, icon.data + icon.size));
    }
}

// After the first kill only unregisterWindowClass runs again; the window is not destroyed a second
// time.
TEST_F(WindowTest, ASecondKillWindowReleasesNothingTwice) {
    ASSERT_TRUE(createWindow("DERIVAR", 800, 600, 32, false));
    killWindow();
    calls().clear();
    killWindow();
    EXPECT_EQ(calls(), Calls{"unregisterWindowClass"});
}

} // namespace

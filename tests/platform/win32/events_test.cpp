// The Win32 window, its procedure and the message loop, on a real hidden
// window with its GL context: messages become the platform's events in
// order, the quit message comes after them, timers tick, and the window has
// the requested client size, styles and icons.
#include "platform/events.h"
#include "platform/video.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::Event;
using platform::EventKind;

HWND hwnd(platform::Window* window) {
    return reinterpret_cast<HWND>(window);
}

class Win32Window : public ::testing::Test {
  protected:
    void open(bool fullscreen, const std::vector<std::uint8_t>* iconPixels = nullptr) {
        ASSERT_TRUE(platform::registerWindowClass());
        platform::WindowRequest request;
        request.title = "win32 test";
        request.width = 800;
        request.height = 600;
        request.fullscreen = fullscreen;
        if (iconPixels != nullptr) {
            request.icon = {iconPixels->data(), 2, 2};
        }
        platform::WindowStep failed = platform::WindowStep::None;
        window = platform::createWindow(request, failed);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(failed, platform::WindowStep::None) << "a GL step failed";
        drain();
    }
    void TearDown() override {
        if (window != nullptr) {
            EXPECT_EQ(platform::destroyWindow(window), 0u) << "a release failed";
            drain();
        }
        EXPECT_TRUE(platform::unregisterWindowClass());
    }
    // Every event waiting, in order, ended by a quit message that must carry
    // the code posted for it.
    std::vector<Event> drain() {
        std::vector<Event> events;
        platform::postQuit(77);
        Event event;
        for (int got; (got = platform::getEvent(event)) != 0;) {
            if (got == 1) {
                events.push_back(event);
            }
        }
        EXPECT_EQ(event.a, 77);
        return events;
    }
    platform::Window* window = nullptr;
};

struct MessageCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    EventKind kind;
    int a;
    int b;
    bool focusLost = false; // a FocusLost follows the event
};

class Win32Messages : public Win32Window, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Win32Messages, BecomeTheirEvent) {
    open(false);
    const MessageCase& c = GetParam();
    EXPECT_EQ(SendMessageA(hwnd(window), c.message, c.wParam, c.lParam), 0);
    const std::vector<Event> events = drain();
    ASSERT_EQ(events.size(), c.focusLost ? 2u : 1u);
    if (c.focusLost) {
        EXPECT_EQ(events[1].kind, EventKind::FocusLost);
    }
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].a, c.a);
    EXPECT_EQ(events[0].b, c.b);
    // A close only asks: the window stays until the shell destroys it.
    EXPECT_TRUE(IsWindow(hwnd(window)));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Win32, Win32Messages,
    ::testing::Values(
        // name, message, wParam, lParam; the event: kind, a, b; a FocusLost after it
        MessageCase{"Size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480), EventKind::Size, 640, 480},
        MessageCase{"SizeMinimised", WM_SIZE, SIZE_MINIMIZED, 0, EventKind::Size, 0, 0},
        MessageCase{"SizeLarge", WM_SIZE, SIZE_RESTORED, MAKELPARAM(65535, 40000), EventKind::Size, 65535, 40000},
        MessageCase{"Activated", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0, EventKind::Activate, 0, 0},
        MessageCase{"DeactivatedNotMinimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0, EventKind::Activate, 0, 0, true},
        MessageCase{"Minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, EventKind::Activate, 1, 0, true},
        MessageCase{"KeyDownLeft", WM_KEYDOWN, VK_LEFT, 0, EventKind::KeyDown, 0x25, 0},
        MessageCase{"KeyDownLowByteOnly", WM_KEYDOWN, 0x17B, 0, EventKind::KeyDown, 0x7B, 0},
        MessageCase{"KeyUpF12", WM_KEYUP, VK_F12, 0, EventKind::KeyUp, 0x7B, 0},
        MessageCase{"AltReturnDown", WM_SYSKEYDOWN, VK_RETURN, 1 << 29, EventKind::KeyDown, 0x0D, platform::kAltHeld},
        MessageCase{"AltReturnUp", WM_SYSKEYUP, VK_RETURN, 1 << 29, EventKind::KeyUp, 0x0D, platform::kAltHeld},
        MessageCase{"Close", WM_CLOSE, 0, 0, EventKind::Close, 0, 0},
        MessageCase{"TimerAnyId", WM_TIMER, 9, 0, EventKind::Timer, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Win32Window, EventsComeInOrderBeforeTheQuit) {
    open(false);
    SendMessageA(hwnd(window), WM_KEYDOWN, VK_F1, 0);
    PostMessageA(hwnd(window), WM_KEYUP, VK_F1, 0);
    platform::postQuit(3);
    SendMessageA(hwnd(window), WM_KEYDOWN, VK_ESCAPE, 0);
    Event event;
    std::vector<std::pair<EventKind, int>> seen;
    int got = 0;
    while ((got = platform::getEvent(event)) == 1) {
        seen.emplace_back(event.kind, event.a);
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(event.a, 3);
    const std::vector<std::pair<EventKind, int>> expected = {
        {EventKind::KeyDown, VK_F1}, {EventKind::KeyDown, VK_ESCAPE}, {EventKind::KeyUp, VK_F1}};
    EXPECT_EQ(seen, expected);
}

TEST_F(Win32Window, TimerTicksWithItsIdUntilKilled) {
    open(false);
    ASSERT_TRUE(platform::setTimer(window, 5, 10));
    Event event;
    ASSERT_EQ(platform::getEvent(event), 1);
    EXPECT_EQ(event.kind, EventKind::Timer);
    EXPECT_EQ(event.a, 5);
    EXPECT_TRUE(platform::killTimer(window, 5));
    EXPECT_FALSE(platform::killTimer(window, 5));
    EXPECT_FALSE(platform::killTimer(window, 6));
}

struct ShapeCase {
    const char* name;
    bool fullscreen;
    DWORD style;   // all of these bits set
    DWORD exStyle; // all of these bits set
    bool framed;   // the window rectangle is larger than the client area
};

class Win32Shapes : public Win32Window, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Win32Shapes, ClientAreaIsTheRequestedSize) {
    const ShapeCase& c = GetParam();
    open(c.fullscreen);
    HWND w = hwnd(window);
    RECT client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(w, &outer));
    EXPECT_EQ(outer.left, c.framed ? outer.left : 0);
    EXPECT_EQ(outer.right - outer.left > 800, c.framed);
    EXPECT_EQ(outer.bottom - outer.top > 600, c.framed);

    const auto style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE));
    const DWORD wanted = c.style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(exStyle & c.exStyle, c.exStyle);
    EXPECT_EQ(style & WS_POPUP, c.fullscreen ? DWORD{WS_POPUP} : 0u);
    // Hidden until the shell shows it.
    EXPECT_FALSE(IsWindowVisible(w));
    platform::showWindow(window);
    EXPECT_TRUE(IsWindowVisible(w));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Win32, Win32Shapes,
    ::testing::Values(
        ShapeCase{"Windowed", false, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, true},
        ShapeCase{"FullScreen", true, WS_POPUP, WS_EX_APPWINDOW, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The class carries the program's own icon, not the system's stand-in; a
// request with pixels sets them as the window's large icon.
TEST_F(Win32Window, IconsAreTheProgramsOwn) {
    const std::vector<std::uint8_t> pixels(2 * 2 * 4, 0xFF);
    open(false, &pixels);
    HWND w = hwnd(window);
    auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrA(w, GCLP_HICON));
    ASSERT_NE(classIcon, nullptr);
    EXPECT_NE(classIcon, LoadIconA(nullptr, IDI_WINLOGO));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(classIcon, &info));
    BITMAP colour{};
    ASSERT_NE(GetObjectA(info.hbmColor, sizeof(colour), &colour), 0);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(Win32Window, NoRequestIconLeavesTheClassIcon) {
    open(false);
    EXPECT_EQ(SendMessageA(hwnd(window), WM_GETICON, ICON_BIG, 0), 0);
}

} // namespace

namespace {

// Switching a window between full screen and a frame while it runs: the
// styles follow, the client area keeps its size, the GL context made with
// the window stays current, and the frame comes back where it was.
TEST_F(Win32Window, SwitchingTheFullScreenKeepsTheContext) {
    open(false);
    HWND w = hwnd(window);
    const HGLRC context = wglGetCurrentContext();
    ASSERT_NE(context, nullptr);
    RECT framed{};
    ASSERT_TRUE(GetWindowRect(w, &framed));
    struct Step {
        bool fullscreen;
        DWORD style; // all of these bits set
        bool framed;
    };
    const Step steps[] = {
        {true, WS_POPUP, false}, {false, WS_OVERLAPPEDWINDOW, true}, {true, WS_POPUP, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fullscreen ? "to full screen" : "back to a frame");
        ASSERT_TRUE(platform::setFullscreen(window, step.fullscreen));
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
        EXPECT_EQ(style & step.style, step.style);
        EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, step.framed);
        RECT client{};
        ASSERT_TRUE(GetClientRect(w, &client));
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(client.bottom, 600);
        RECT outer{};
        ASSERT_TRUE(GetWindowRect(w, &outer));
        if (step.framed) {
            EXPECT_TRUE(EqualRect(&outer, &framed));
        } else {
            EXPECT_EQ(outer.left, 0);
            EXPECT_EQ(outer.top, 0);
        }
        EXPECT_EQ(wglGetCurrentContext(), context);
        EXPECT_TRUE(platform::swapBuffers(window));
    }
}

} // namespace

#include "platform/events.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_pad.h"

#include <deque>

namespace platform {

namespace {
// Events the window procedure made and getEvent() has not handed out yet.
// A message may make one while getEvent() dispatches, or while the system
// sends it straight to the window (creation, showing, a message box).
std::deque<Event> pending;

void queue(EventKind kind, int a = 0, int b = 0) {
    pending.push_back(Event{kind, a, b});
}

// The controllers, read before every tick so that the frame the tick draws
// sees their keys. XInput is looked for on the first tick.
void pollPads() {
    static win32::XInputPads pads(win32::loadXInput());
    pads.poll(pending);
}
} // namespace

LRESULT CALLBACK win32::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        queue(EventKind::Size, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        // The high word is the minimised state; the low word says whether
        // the window lost the keyboard to another one.
        queue(EventKind::Activate, HIWORD(wParam) != 0 ? 1 : 0);
        if (LOWORD(wParam) == WA_INACTIVE) {
            queue(EventKind::FocusLost);
        }
        return 0;
    case WM_KEYDOWN:
        queue(EventKind::KeyDown, static_cast<int>(wParam & 0xFF));
        return 0;
    case WM_KEYUP:
        queue(EventKind::KeyUp, static_cast<int>(wParam & 0xFF));
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Keys pressed while Alt is held come as system keys; of those the
        // handler wants Return (Alt+Return switches the full screen). Bit
        // 29 of lParam says Alt is down. The rest keep the system's meaning.
        if (wParam == VK_RETURN && (lParam & (1 << 29)) != 0) {
            queue(message == WM_SYSKEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, VK_RETURN,
                  kAltHeld);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The shell destroys the window itself, after its loop has ended.
        queue(EventKind::Close);
        return 0;
    case WM_TIMER:
        pollPads();
        queue(EventKind::Timer, static_cast<int>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // No screen saver and no monitor power-off while the game runs.
        switch (wParam & 0xFFF0) {
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int getEvent(Event& event) {
    while (pending.empty()) {
        MSG message;
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            event = Event{};
            event.a = static_cast<int>(message.wParam);
            return 0;
        }
        if (got == -1) {
            return -1;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    event = pending.front();
    pending.pop_front();
    return 1;
}

void postQuit(int code) {
    PostQuitMessage(code);
}

bool setTimer(Window* window, int id, int periodMs) {
    return SetTimer(win32::toHwnd(window), static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs),
                    nullptr) != 0;
}

bool killTimer(Window* window, int id) {
    return KillTimer(win32::toHwnd(window), static_cast<UINT_PTR>(id)) != 0;
}

} // namespace platform

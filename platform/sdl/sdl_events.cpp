#include "platform/events.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_pad.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>

namespace platform {

namespace {
// The quit message, handed out once SDL's queue holds nothing more. It is
// kept here rather than pushed into that queue: SDL may answer a push with a
// wake-up message to the window, and one still in flight when the window is
// destroyed makes the X connection fail at exit.
bool quitPosted = false;
int quitCode = 0;

// Window timers run on the window thread itself: getEvent() hands out a tick
// when a timer is due and no other event is waiting, the way a window system
// synthesises its timer messages. No other thread pushes events, so at most
// one tick per timer is ever pending and killing a timer cancels its tick.
struct TimerSlot {
    const void* window = nullptr;
    Uint64 periodMs = 0;
    Uint64 dueMs = 0;
};
std::map<int, TimerSlot> timers;

// Handler events made from one SDL event that stands for several (a
// controller's stick swung across, a controller unplugged with keys held),
// handed out before SDL's queue is read again.
std::deque<Event> pending;

// The longest getEvent() sleeps between looks at the queue.
constexpr Uint64 kIdleSleepMs = 10;

// The timer due first, or timers.end() when none runs.
std::map<int, TimerSlot>::iterator nextTimer() {
    return std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
        return a.second.dueMs < b.second.dueMs;
    });
}

bool windowMinimised(Uint32 windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Turns one SDL event into a handler event; false for those it ignores.
bool translate(const SDL_Event& in, Event& out) {
    switch (in.type) {
    case SDL_QUIT: // the last window closed
        out = {EventKind::Close, 0, 0};
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = virtualKeyFromDeviceKey(in.key.keysym.sym);
        if (vk < 0) {
            return false;
        }
        const int modifiers = (in.key.keysym.mod & KMOD_ALT) != 0 ? kAltHeld : 0;
        out = {in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, vk, modifiers};
        return true;
    }
    case SDL_WINDOWEVENT:
        switch (in.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out = {EventKind::Close, 0, 0};
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out = {EventKind::Size, in.window.data1, in.window.data2};
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out = {EventKind::Activate, 1, 0};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            out = {EventKind::Activate, 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out = {EventKind::Activate, windowMinimised(in.window.windowID) ? 1 : 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Minimising takes the focus too; that is the Activate the
            // shell stops drawing on. Otherwise another window took it.
            out = windowMinimised(in.window.windowID) ? Event{EventKind::Activate, 1, 0}
                                                      : Event{EventKind::FocusLost, 0, 0};
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}
} // namespace

void sdl::killWindowTimers(const void* window) {
    std::erase_if(timers, [window](const auto& entry) { return entry.second.window == window; });
}

int getEvent(Event& event) {
    for (;;) {
        SDL_Event in;
        // Events that are already waiting go first, then the quit message.
        while (pending.empty() && SDL_PollEvent(&in) == 1) {
            if (sdl::translatePad(in, pending)) {
                continue;
            }
            if (translate(in, event)) {
                return 1;
            }
        }
        if (!pending.empty()) {
            event = pending.front();
            pending.pop_front();
            return 1;
        }
        // A window destroyed by someone else cannot send its own close, nor
        // can a signal or a box closed by the window manager.
        if (sdl::takeWindowLoss() || sdl::takeQuitRequest()) {
            event = {EventKind::Close, 0, 0};
            return 1;
        }
        if (quitPosted) {
            quitPosted = false;
            event = Event{};
            event.a = quitCode;
            return 0;
        }
        Uint64 now = SDL_GetTicks64();
        auto due = nextTimer();
        if (due != timers.end() && due->second.dueMs <= now) {
            TimerSlot& slot = due->second;
            // Periods missed while the thread was busy are not made up for.
            slot.dueMs = std::max(slot.dueMs + slot.periodMs, now + 1);
            event = {EventKind::Timer, due->first, 0};
            return 1;
        }
        // Sleep until the next tick instead of blocking in SDL's own wait:
        // that wait wakes itself with messages sent to the window through a
        // second X connection, and one processed after the window is gone
        // makes the connection fail at exit. Input needs no faster answer:
        // the game reads the key state only on a tick.
        Uint64 sleepMs = kIdleSleepMs;
        if (due != timers.end()) {
            sleepMs = std::min(due->second.dueMs - now, kIdleSleepMs);
        }
        SDL_Delay(static_cast<Uint32>(sleepMs));
    }
}

void postQuit(int code) {
    quitPosted = true;
    quitCode = code;
}

bool setTimer(Window* window, int id, int periodMs) {
    if (periodMs <= 0) {
        return false;
    }
    auto period = static_cast<Uint64>(periodMs);
    timers[id] = TimerSlot{window, period, SDL_GetTicks64() + period};
    return true;
}

bool killTimer(Window* window, int id) {
    auto found = timers.find(id);
    if (found == timers.end() || found->second.window != window) {
        return false;
    }
    timers.erase(found);
    return true;
}

} // namespace platform

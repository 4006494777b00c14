#include "platform/events.h"
#include "platform/keys.h"
#include "platform/sdl_internal.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace platform {

namespace {
std::uint32_t timerType = 0;
std::uint32_t quitType = 0;

// A window timer. SDL runs timer callbacks on its own thread; the callback
// only queues an event, and `waiting` keeps at most one of them in the queue
// (the window thread may be busy drawing when the next period ends).
// `generation` changes on every kill, so an event queued before the kill is
// recognised and dropped when it comes out of the queue.
struct TimerSlot {
    int id = 0;
    const void* window = nullptr;
    SDL_TimerID sdlId = 0;
    std::atomic<std::uint32_t> generation{1};
    std::atomic<std::uint32_t> waiting{0}; // generation of the queued event, 0 for none
};

// Slots are never freed while SDL runs: a callback may still hold one.
std::map<int, std::unique_ptr<TimerSlot>> timers;

Uint32 onTimer(Uint32 interval, void* param) {
    auto* slot = static_cast<TimerSlot*>(param);
    std::uint32_t generation = slot->generation.load();
    std::uint32_t none = 0;
    if (slot->waiting.compare_exchange_strong(none, generation)) {
        SDL_Event event{};
        event.type = timerType;
        event.user.code = slot->id;
        event.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(generation));
        if (SDL_PushEvent(&event) != 1) {
            slot->waiting.store(0);
        }
    }
    return interval;
}

void stopSlot(TimerSlot& slot) {
    if (slot.sdlId != 0) {
        SDL_RemoveTimer(slot.sdlId);
        slot.sdlId = 0;
    }
    slot.generation.fetch_add(1);
    slot.waiting.store(0);
}

// True when a timer event taken from the queue is still wanted.
bool acceptTimerEvent(const SDL_UserEvent& user) {
    auto found = timers.find(user.code);
    if (found == timers.end()) {
        return false;
    }
    TimerSlot& slot = *found->second;
    auto generation = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(user.data1));
    std::uint32_t expected = generation;
    slot.waiting.compare_exchange_strong(expected, 0);
    return slot.sdlId != 0 && generation == slot.generation.load();
}

bool windowMinimised(Uint32 windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Turns one SDL event into a handler event; false for those it ignores.
bool translate(const SDL_Event& in, Event& out) {
    switch (in.type) {
    case SDL_QUIT: // the last window closed, or SIGINT / SIGTERM
        out = {EventKind::Close, 0, 0};
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = virtualKeyFromDeviceKey(in.key.keysym.sym);
        if (vk < 0) {
            return false;
        }
        out = {in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, vk, 0};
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
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out = {EventKind::Activate, windowMinimised(in.window.windowID) ? 1 : 0, 0};
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}
} // namespace

std::uint32_t sdl::timerEventType() {
    return timerType;
}
std::uint32_t sdl::quitEventType() {
    return quitType;
}

void sdl::registerEventTypes() {
    if (timerType != 0) {
        return;
    }
    Uint32 first = SDL_RegisterEvents(2);
    if (first != static_cast<Uint32>(-1)) {
        timerType = first;
        quitType = first + 1;
    }
}

void sdl::killWindowTimers(const void* window) {
    for (auto& [id, slot] : timers) {
        if (slot->window == window) {
            stopSlot(*slot);
        }
    }
}

int getEvent(Event& event) {
    for (;;) {
        SDL_Event in;
        if (SDL_WaitEvent(&in) == 0) {
            return -1;
        }
        if (quitType != 0 && in.type == quitType) {
            event = Event{};
            event.a = in.user.code;
            return 0;
        }
        if (timerType != 0 && in.type == timerType) {
            if (acceptTimerEvent(in.user)) {
                event = {EventKind::Timer, in.user.code, 0};
                return 1;
            }
            continue;
        }
        if (translate(in, event)) {
            return 1;
        }
    }
}

void postQuit(int code) {
    SDL_Event event{};
    event.type = quitType;
    event.user.code = code;
    SDL_PushEvent(&event);
}

bool setTimer(Window* window, int id, int periodMs) {
    if (timerType == 0 || periodMs <= 0) {
        return false;
    }
    std::unique_ptr<TimerSlot>& slot = timers[id];
    if (!slot) {
        slot = std::make_unique<TimerSlot>();
        slot->id = id;
    }
    stopSlot(*slot);
    slot->window = window;
    slot->sdlId = SDL_AddTimer(static_cast<Uint32>(periodMs), onTimer, slot.get());
    return slot->sdlId != 0;
}

bool killTimer(Window* window, int id) {
    auto found = timers.find(id);
    if (found == timers.end() || found->second->window != window || found->second->sdlId == 0) {
        return false;
    }
    stopSlot(*found->second);
    return true;
}

} // namespace platform

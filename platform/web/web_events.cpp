#include "platform/events.h"
#include "platform/web/web_pads.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace platform {

namespace {
std::deque<Event> queue;
bool quitPosted = false;
int quitCode = 0;

// Window timers, counted against the page's clock in milliseconds. A timer
// started again while its own tick is handled counts its new period from
// that tick's due time, not from now, so the steps keep the desktop's
// cadence whatever the display's refresh rate.
struct TimerSlot {
    double periodMs = 0;
    double dueMs = 0;
};
std::map<int, TimerSlot> timers;
// The due time of the tick being handled, while it is; negative otherwise.
double tickDueMs = -1;
int tickId = 0;
// Ticks still allowed in this display frame. A page that fell far behind
// (a long stall) skips the rest rather than running many steps at once.
constexpr int kMostTicksPerFrame = 4;
int ticksLeft = kMostTicksPerFrame;

bool (*frameCallback)() = nullptr;

double nowMs() {
    return emscripten_performance_now();
}

// Keys the browser would act on itself (scrolling, help, find, its own full
// screen: F11 is the game's) are kept from it, but for reloading (F5) and
// anything with Ctrl or a system key held.
bool keepFromBrowser(const EmscriptenKeyboardEvent& key, int vk) {
    if (key.ctrlKey || key.metaKey) {
        return false;
    }
    return vk != 0x74;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* key, void*) {
    const int vk = static_cast<int>(key->keyCode);
    if (vk <= 0 || vk > 255) {
        return EM_FALSE;
    }
    queue.push_back({type == EMSCRIPTEN_EVENT_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp, vk,
                     key->altKey ? kAltHeld : 0});
    return keepFromBrowser(*key, vk) ? EM_TRUE : EM_FALSE;
}

// A hidden page is a minimised window: nothing is drawn or stepped, and a
// game in play pauses as it does when another window takes the focus.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* change, void*) {
    queue.push_back({EventKind::Activate, change->hidden ? 1 : 0, 0});
    if (change->hidden) {
        queue.push_back({EventKind::FocusLost, 0, 0});
    }
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    queue.push_back({EventKind::FocusLost, 0, 0});
    return EM_FALSE;
}

// The page entered or left full screen, whoever asked (Escape leaves it
// without the game's say).
EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent* change, void*) {
    queue.push_back({EventKind::FullscreenChanged, change->isFullscreen ? 1 : 0, 0});
    return EM_FALSE;
}

bool listening = false;

void listen() {
    if (listening) {
        return;
    }
    listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                             onFullscreenChange);
}

void onAnimationFrame() {
    ticksLeft = kMostTicksPerFrame;
    pollPads(queue);
    if (frameCallback != nullptr && !frameCallback()) {
        frameCallback = nullptr;
        emscripten_cancel_main_loop();
    }
}

// The timer due first, or timers.end() when none runs.
std::map<int, TimerSlot>::iterator nextTimer() {
    return std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
        return a.second.dueMs < b.second.dueMs;
    });
}
} // namespace

int pollEvent(Event& event) {
    listen();
    tickDueMs = -1;
    if (!queue.empty()) {
        event = queue.front();
        queue.pop_front();
        return 1;
    }
    if (quitPosted) {
        quitPosted = false;
        event = Event{};
        event.a = quitCode;
        return 0;
    }
    const double now = nowMs();
    auto due = nextTimer();
    if (due == timers.end() || due->second.dueMs > now) {
        return -1;
    }
    TimerSlot& slot = due->second;
    if (ticksLeft <= 0) {
        // This frame has had its ticks: what is still owed is skipped.
        slot.dueMs = now;
        return -1;
    }
    --ticksLeft;
    tickDueMs = slot.dueMs;
    tickId = due->first;
    slot.dueMs += slot.periodMs;
    event = {EventKind::Timer, due->first, 0};
    return 1;
}

// The browser's loop is the page's own: only pollEvent() is offered.
int getEvent(Event& event) {
    return pollEvent(event);
}

void postQuit(int code) {
    quitPosted = true;
    quitCode = code;
}

bool setTimer(Window*, int id, int periodMs) {
    listen();
    const double from = tickDueMs >= 0 && id == tickId ? tickDueMs : nowMs();
    timers[id] = {static_cast<double>(periodMs), from + periodMs};
    return true;
}

bool killTimer(Window*, int id) {
    return timers.erase(id) == 1;
}

void runFrames(bool (*frame)()) {
    listen();
    frameCallback = frame;
    // Zero frames per second: the browser's animation frames drive it.
    emscripten_set_main_loop(onAnimationFrame, 0, EM_FALSE);
}

} // namespace platform

// The browser refused the page's full screen (no key press or click came
// just before the request), or the page never asked: the game is in the
// page, whatever it was started with.
extern "C" EMSCRIPTEN_KEEPALIVE void derivar_fullscreen_refused() {
    platform::queue.push_back({platform::EventKind::FullscreenChanged, 0, 0});
}

// Messages to the window handler, the quit message and the window timers.
//
// The shell's message loop (app/entry.cpp) calls getEvent() until it returns
// 0; every other event goes to the window handler. The platform turns the
// windowing library's events into these kinds, with device keys already
// mapped to virtual-key codes 0..255 (keys without a code are dropped).
// A game controller's buttons and stick arrive as the keys they stand for
// (platform/pad.h): a backend that reads controllers opens those plugged in
// with the keys they hold as they come, and sends the release of every key
// one held when it is unplugged.
// The screen saver and monitor power-off are held off by the platform for
// as long as the window class is registered, so no event asks for them.
// Main thread only.
#pragma once

namespace platform {

struct Window;

enum class EventKind {
    Create,    // the window was made (sent by the shell itself)
    Size,      // a = client width, b = client height
    Activate,  // a = 1 when minimised, 0 otherwise
    FocusLost, // another window took the keyboard focus
    KeyDown,   // a = virtual-key code 0..255, b = modifier bits (kAltHeld,
               // kFromPad);
               // auto-repeat sends more of these
    KeyUp,     // a = virtual-key code 0..255, b = modifier bits
    Close,     // the user closed the window, or a quit was asked for from outside
               // (SIGINT, SIGTERM, a message box closed: see message_box.h)
    Timer,     // a = timer id
    // a = 1 when the window is now full screen, 0 when it is not, by the
    // system's doing: a browser takes a page out of full screen on Escape
    // and grants it only after a key press or a click. Only the browser's
    // backend sends it; the desktop's windows change only when asked.
    FullscreenChanged,
};

// Modifier bits of a key event: Alt was held as the key changed.
inline constexpr int kAltHeld = 1;
// Not a modifier: the key event comes from a game controller (platform/pad.h),
// not the keyboard.
inline constexpr int kFromPad = 2;

struct Event {
    EventKind kind = EventKind::Close;
    int a = 0;
    int b = 0;
};

// Waits for the next event. Returns 1 with `event` filled, 0 when the quit
// message was taken (`event.a` holds its code), -1 when waiting failed (the
// caller simply asks again).
int getEvent(Event& event);

// Queues the quit message with `code` behind the events already waiting.
// Called by the window handler (F12, close).
void postQuit(int code);

// Starts timer `id` on `window`: a Timer event every `periodMs` until
// killTimer(). Ticks are made by getEvent() itself when a timer is due and no
// other event waits, so there is never more than one tick per timer, periods
// missed while the thread was busy are skipped, and "kill and start again"
// gives the next tick a full new period. Starting an id that runs restarts
// it. Timers of a window end when the window is destroyed.
bool setTimer(Window* window, int id, int periodMs);
bool killTimer(Window* window, int id);

// For a host that owns the loop and calls the program back once per display
// frame (a browser's animation frames); the backends with a blocking
// getEvent() do not provide these.
//
// Takes the next event without waiting: 1 with `event` filled, 0 when the
// quit message was taken (`event.a` holds its code), -1 when nothing is due
// now. A timer due more than a few periods ago gives a few ticks at most
// per display frame: the rest of the lag is skipped.
int pollEvent(Event& event);
// Calls `frame` on every display frame from now on, until it returns false
// (none while the page is hidden). Returns at once.
void runFrames(bool (*frame)());

} // namespace platform

// Game controllers played as the keyboard: a controller's d-pad, face
// buttons, Start, Back and left stick, in a form no backend owns, turned
// into the virtual-key codes the keyboard sends for the same actions.
//
// Each backend reads its controllers its own way (SDL's controller events,
// XInput polled on Windows, the browser's gamepads), fills a PadState per
// controller and hands every KeyChange that PadKeys reports to the window
// handler as a KeyDown or KeyUp event, exactly as a key would arrive. The
// game, its recordings and the simulator therefore never see a controller.
// No system header, no thread: one PadKeys per controller, owned by the
// backend on the main thread.
#pragma once

#include "platform/events.h"

#include <deque>
#include <vector>

namespace platform {

// Buttons of a PadState, as bits.
enum PadButton : unsigned {
    kPadUp = 1u << 0, // the d-pad
    kPadDown = 1u << 1,
    kPadLeft = 1u << 2,
    kPadRight = 1u << 3,
    kPadA = 1u << 4, // the bottom face button
    kPadB = 1u << 5, // the right face button
    kPadStart = 1u << 6,
    kPadBack = 1u << 7,
};

// A controller's state. The stick's axes run -32768..32767, x growing to
// the right and y downwards (a backend whose y grows upwards turns it).
struct PadState {
    unsigned buttons = 0; // PadButton bits
    int stickX = 0;
    int stickY = 0;
};

// The stick's hysteresis: a direction counts as pushed once the axis goes
// past kStickPress and as let go once it comes back inside kStickRelease
// (the dead zone). In between it keeps what it was, so a stick held near
// either level, or trembling there, gives one clean press and one release.
inline constexpr int kStickPress = 16000;
inline constexpr int kStickRelease = 8000;

// A key that went down or up.
struct KeyChange {
    int virtualKey = 0;
    bool down = false;
    bool operator==(const KeyChange&) const = default;
};

// The keys one controller holds, as it moves from state to state:
//   d-pad left or stick left   Left (0x25)     move left
//   d-pad right or stick right Right (0x27)    move right
//   d-pad down or stick down   Down (0x28)     drop
//   d-pad up, A or B           Up (0x26)       turn
//   Start                      F1 (0x70)       start a game
//   Back                       Escape (0x1B)   end it
// The stick's up does nothing: a stick pushed a little high while moving
// must not turn the piece. A key held by two sources (d-pad and stick) goes
// up only when both let go.
class PadKeys {
  public:
    // The changes from the keys held before to those `state` holds:
    // releases first, then presses, each in the order of the table above.
    std::vector<KeyChange> update(const PadState& state);
    // Releases every key held (the controller went away) and forgets the
    // stick's position.
    std::vector<KeyChange> releaseAll();
    // True while the controller holds `virtualKey` down.
    bool holds(int virtualKey) const;

  private:
    std::vector<KeyChange> changesTo(unsigned keys);
    unsigned keys_ = 0; // bits in the order of the table above
    bool stickLeft_ = false;
    bool stickRight_ = false;
    bool stickDown_ = false;
};

// Appends the KeyDown and KeyUp events of `changes` to a backend's queue,
// marked kFromPad.
void queueKeyEvents(const std::vector<KeyChange>& changes, std::deque<Event>& out);

} // namespace platform

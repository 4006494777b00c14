// Game controllers on Windows: XInput, loaded when first wanted, polled on
// every frame tick (win32_events.cpp), its controllers' changes turned into
// key events through platform/pad.h. Only platform/win32/ and its tests
// include this.
#pragma once

#include "platform/events.h"
#include "platform/pad.h"

#include <windows.h>
#include <xinput.h>

#include <deque>

namespace platform::win32 {

// XInputGetState's shape: a user index 0..3 and the state to fill; returns
// ERROR_SUCCESS, or ERROR_DEVICE_NOT_CONNECTED for an empty slot.
using ReadPad = DWORD(WINAPI*)(DWORD userIndex, XINPUT_STATE* state);

// XInputGetState from the first XInput library the system has, newest
// first; null when it has none (no controller then, the keyboard plays).
ReadPad loadXInput();

// A controller's buttons and left stick as PadState has them (y turned to
// grow downwards).
PadState padState(const XINPUT_GAMEPAD& pad);

// The four controller slots XInput offers. Main thread only.
class XInputPads {
  public:
    // `read` may be null: poll() then never finds a controller.
    explicit XInputPads(ReadPad read) : read_(read) {}
    // Reads the slots and queues on `out` the key events of what changed. A
    // controller that went away releases every key it held. An empty slot
    // is looked at again only every kEmptySlotPolls polls: asking XInput
    // about a slot with nothing in it is slow.
    void poll(std::deque<Event>& out);

    static constexpr int kSlots = 4;
    static constexpr int kEmptySlotPolls = 64; // about a second of frame ticks

  private:
    struct Slot {
        bool connected = false;
        DWORD packet = 0;
        int pollsToWait = 0; // before an empty slot is read again
        PadKeys keys;
    };
    ReadPad read_;
    Slot slots_[kSlots];
};

} // namespace platform::win32

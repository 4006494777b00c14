#include "platform/win32/win32_pad.h"

#include <algorithm>

namespace platform::win32 {

ReadPad loadXInput() {
    // The library that comes with the system on current versions first, then
    // the one of the older redistributable, then the reduced one of Vista.
    for (const char* name : {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"}) {
        HMODULE library = LoadLibraryA(name);
        if (library == nullptr) {
            continue;
        }
        FARPROC read = GetProcAddress(library, "XInputGetState");
        if (read != nullptr) {
            // Kept loaded for the rest of the program.
            return reinterpret_cast<ReadPad>(reinterpret_cast<void*>(read));
        }
        FreeLibrary(library);
    }
    return nullptr;
}

PadState padState(const XINPUT_GAMEPAD& pad) {
    struct Bit {
        WORD xinput;
        unsigned pad;
    };
    static constexpr Bit kBits[] = {
        {XINPUT_GAMEPAD_DPAD_UP, kPadUp},
        {XINPUT_GAMEPAD_DPAD_DOWN, kPadDown},
        {XINPUT_GAMEPAD_DPAD_LEFT, kPadLeft},
        {XINPUT_GAMEPAD_DPAD_RIGHT, kPadRight},
        {XINPUT_GAMEPAD_A, kPadA},
        {XINPUT_GAMEPAD_B, kPadB},
        {XINPUT_GAMEPAD_START, kPadStart},
        {XINPUT_GAMEPAD_BACK, kPadBack},
    };
    PadState state;
    for (const Bit& bit : kBits) {
        if ((pad.wButtons & bit.xinput) != 0) {
            state.buttons |= bit.pad;
        }
    }
    state.stickX = pad.sThumbLX;
    // XInput's y grows upwards; turned, its -32768 would be one past the top.
    state.stickY = std::min(32767, -static_cast<int>(pad.sThumbLY));
    return state;
}

void XInputPads::poll(std::deque<Event>& out) {
    if (read_ == nullptr) {
        return;
    }
    for (DWORD index = 0; index < kSlots; ++index) {
        Slot& slot = slots_[index];
        if (!slot.connected && slot.pollsToWait > 0) {
            --slot.pollsToWait;
            continue;
        }
        XINPUT_STATE state{};
        if (read_(index, &state) != ERROR_SUCCESS) {
            if (slot.connected) {
                queueKeyEvents(slot.keys.releaseAll(), out);
                slot.connected = false;
            }
            slot.pollsToWait = kEmptySlotPolls - 1;
            continue;
        }
        // The packet number changes whenever anything on the controller does.
        if (slot.connected && state.dwPacketNumber == slot.packet) {
            continue;
        }
        slot.connected = true;
        slot.packet = state.dwPacketNumber;
        queueKeyEvents(slot.keys.update(padState(state.Gamepad)), out);
    }
}

} // namespace platform::win32

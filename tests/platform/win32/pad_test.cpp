// Controllers through XInput, with a stand-in for XInputGetState: the
// gamepad's fields as PadState has them, and the polling that turns slots
// being plugged, changed and unplugged into key events.
#include "platform/win32/win32_pad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::Event;
using platform::EventKind;
using platform::win32::XInputPads;

// What the stand-in reports for each slot, and how often each was read.
struct Slot {
    bool connected = false;
    XINPUT_STATE state{};
    int reads = 0;
};
Slot slots[XInputPads::kSlots];

DWORD WINAPI readSlot(DWORD index, XINPUT_STATE* state) {
    Slot& slot = slots[index];
    ++slot.reads;
    if (!slot.connected) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *state = slot.state;
    return ERROR_SUCCESS;
}

class XInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (Slot& slot : slots) {
            slot = Slot{};
        }
    }
    // Sets slot `index`'s gamepad, with a new packet number as XInput gives.
    static void set(int index, WORD buttons, SHORT x = 0, SHORT y = 0) {
        Slot& slot = slots[index];
        slot.connected = true;
        slot.state.dwPacketNumber += 1;
        slot.state.Gamepad.wButtons = buttons;
        slot.state.Gamepad.sThumbLX = x;
        slot.state.Gamepad.sThumbLY = y;
    }
    // One poll's key events, "+KEY" or "-KEY" in hexadecimal.
    std::string poll() {
        std::deque<Event> out;
        pads.poll(out);
        std::string text;
        for (const Event& event : out) {
            char key[8];
            std::snprintf(key, sizeof key, "%c%02x", event.kind == EventKind::KeyDown ? '+' : '-',
                          event.a);
            if (!text.empty()) {
                text += ' ';
            }
            text += key;
        }
        return text;
    }
    XInputPads pads{readSlot};
};

TEST(XInputState, TheGamepadAsPadState) {
    using namespace platform;
    struct Case {
        const char* name;
        WORD buttons;
        SHORT x, y;
        unsigned padButtons;
        int stickX, stickY;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0, 0},
        {"d-pad", XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT |
             XINPUT_GAMEPAD_DPAD_RIGHT, 0, 0, kPadUp | kPadDown | kPadLeft | kPadRight, 0, 0},
        {"A, B, Start, Back", XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_START |
             XINPUT_GAMEPAD_BACK, 0, 0, kPadA | kPadB | kPadStart | kPadBack, 0, 0},
        {"buttons with no key", XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y |
             XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_LEFT_THUMB, 0, 0, 0, 0, 0},
        {"stick up-left: y turned", 0, -32768, 32767, 0, -32768, -32767},
        {"stick down-right, the very bottom", 0, 32767, -32768, 0, 32767, 32767},
    };
    // clang-format on
    for (const Case& c : cases) {
        XINPUT_GAMEPAD pad{};
        pad.wButtons = c.buttons;
        pad.sThumbLX = c.x;
        pad.sThumbLY = c.y;
        const PadState state = win32::padState(pad);
        EXPECT_EQ(state.buttons, c.padButtons) << c.name;
        EXPECT_EQ(state.stickX, c.stickX) << c.name;
        EXPECT_EQ(state.stickY, c.stickY) << c.name;
    }
}

TEST_F(XInputTest, PluggedChangedAndUnpluggedControllersGiveKeys) {
    EXPECT_EQ(poll(), "");
    set(2, XINPUT_GAMEPAD_A);
    // An empty slot is read again only after a while.
    std::string found;
    for (int i = 0; i < XInputPads::kEmptySlotPolls && found.empty(); ++i) {
        found = poll();
    }
    EXPECT_EQ(found, "+26");
    EXPECT_EQ(poll(), "") << "the same packet again";
    set(2, XINPUT_GAMEPAD_A, 0, 20000); // the stick pushed up does nothing
    EXPECT_EQ(poll(), "");
    set(2, XINPUT_GAMEPAD_A, -20000, -20000);
    EXPECT_EQ(poll(), "+25 +28");
    set(3, XINPUT_GAMEPAD_START); // a second controller beside the first
    for (int i = 0; i < XInputPads::kEmptySlotPolls && found != "+70"; ++i) {
        found = poll();
    }
    EXPECT_EQ(found, "+70");
    slots[2].connected = false;
    EXPECT_EQ(poll(), "-25 -28 -26");
    set(2, 0); // plugged in again, nothing held
    for (int i = 0; i < XInputPads::kEmptySlotPolls; ++i) {
        EXPECT_EQ(poll(), "");
    }
}

TEST_F(XInputTest, EmptySlotsAreReadOnceInAWhileAndAConnectedOneEveryPoll) {
    set(0, 0);
    for (int i = 0; i < 2 * XInputPads::kEmptySlotPolls; ++i) {
        poll();
    }
    EXPECT_EQ(slots[0].reads, 2 * XInputPads::kEmptySlotPolls);
    for (int i = 1; i < XInputPads::kSlots; ++i) {
        EXPECT_EQ(slots[i].reads, 2) << "slot " << i;
    }
}

TEST(XInputLoad, NoLibraryMeansNoController) {
    XInputPads pads(nullptr);
    std::deque<Event> out;
    pads.poll(out);
    EXPECT_TRUE(out.empty());
}

} // namespace

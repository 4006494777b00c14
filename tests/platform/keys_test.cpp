// Device keys to virtual-key codes. The device codes are the key codes SDL
// delivers (measured under Xvfb with xdotool), written out as numbers.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct KeyCase {
    const char* name;
    std::int32_t device;
    int virtualKey;
};

TEST(Keys, TheKeysThePlayerUsesMapToTheirVirtualKeyCodes) {
    const KeyCase cases[] = {
        {"Left", 0x40000050, 0x25},
        {"Up", 0x40000052, 0x26},
        {"Right", 0x4000004F, 0x27},
        {"Down", 0x40000051, 0x28},
        {"F1", 0x4000003A, 0x70},
        {"F2", 0x4000003B, 0x71},
        {"F11", 0x40000044, 0x7A},
        {"F12", 0x40000045, 0x7B},
        {"Escape", 0x1B, 0x1B},
        {"Return", 0x0D, 0x0D},
        {"keypad Enter", 0x40000058, 0x0D},
        {"space", 0x20, 0x20},
        {"a", 'a', 0x41},
        {"z", 'z', 0x5A},
        {"m", 'm', 0x4D},
        {"0", '0', 0x30},
        {"9", '9', 0x39},
        {"Tab", 0x09, 0x09},
        {"Backspace", 0x08, 0x08},
        {"Delete", 0x7F, 0x2E},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(platform::virtualKeyFromDeviceKey(c.device), c.virtualKey) << c.name;
    }
}

TEST(Keys, KeysWithoutACodeGiveMinusOne) {
    // Capital letters never arrive as key codes; '`' and '~' have no code here.
    for (std::int32_t device : std::initializer_list<std::int32_t>{
             0, 'A', 'Z', '`', '~', 0x40000000, 0x7FFFFFFF, -1, -0x7FFFFFFF}) {
        EXPECT_EQ(platform::virtualKeyFromDeviceKey(device), -1) << device;
    }
}

TEST(Keys, NoDeviceKeyMapsOutsideTheKeyState) {
    // Both halves of SDL's key code space: characters and scancode-based keys.
    for (std::int32_t base : {0, 0x40000000}) {
        for (std::int32_t offset = 0; offset < 0x10000; ++offset) {
            int vk = platform::virtualKeyFromDeviceKey(base + offset);
            ASSERT_TRUE(vk == -1 || (vk >= 0 && vk <= 255)) << std::hex << base + offset;
        }
    }
}

} // namespace

// A game controller through the SDL backend's real event path: SDL's
// virtual controller is plugged in, pressed, pushed and unplugged, and the
// key events getEvent() hands out are checked. Dummy video driver, no
// display needed.
#include "platform/events.h"
#include "platform/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::Event;
using platform::EventKind;

class SdlPadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string detail;
        ASSERT_EQ(platform::openDisplay(detail), platform::DisplayStatus::Available) << detail;
    }
    void TearDown() override {
        unplug();
        platform::closeDisplay();
    }

    // Plugs in a virtual controller with every standard button and axis.
    void plug() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    void unplug() {
        if (joystick == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(device);
    }
    void button(SDL_GameControllerButton which, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, which, down ? 1 : 0), 0);
    }
    void axis(SDL_GameControllerAxis which, Sint16 value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, which, value), 0);
    }

    // Every event waiting, up to the quit message, the key events written
    // "+KEY" or "-KEY" in hexadecimal; others as "other".
    static std::string events() {
        platform::postQuit(0);
        std::string out;
        Event event;
        while (platform::getEvent(event) == 1) {
            out += out.empty() ? "" : " ";
            if (event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp) {
                char key[8];
                std::snprintf(key, sizeof key, "%c%02x",
                              event.kind == EventKind::KeyDown ? '+' : '-', event.a);
                out += key;
            } else {
                out += "other";
            }
        }
        return out;
    }

    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlPadTest, ButtonsAndStickArriveAsKeys) {
    plug();
    EXPECT_EQ(events(), ""); // plugging in presses nothing
    // A button (value 0 or 1) or an axis, set to `value`.
    struct Step {
        const char* name;
        bool isAxis;
        int which;
        int value;
        const char* keys;
    };
    // clang-format off
    const Step steps[] = {
        {"A down", false, SDL_CONTROLLER_BUTTON_A, 1, "+26"},
        {"A up", false, SDL_CONTROLLER_BUTTON_A, 0, "-26"},
        {"d-pad left", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, "+25"},
        {"d-pad left let go", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, "-25"},
        {"Start", false, SDL_CONTROLLER_BUTTON_START, 1, "+70"},
        {"Back too", false, SDL_CONTROLLER_BUTTON_BACK, 1, "+1b"},
        {"Start let go", false, SDL_CONTROLLER_BUTTON_START, 0, "-70"},
        {"Back let go", false, SDL_CONTROLLER_BUTTON_BACK, 0, "-1b"},
        {"a button with no key", false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, ""},
        {"stick right", true, SDL_CONTROLLER_AXIS_LEFTX, 30000, "+27"},
        {"stick back into the band", true, SDL_CONTROLLER_AXIS_LEFTX, 12000, ""},
        {"stick swung to the left", true, SDL_CONTROLLER_AXIS_LEFTX, -30000, "-27 +25"},
        {"stick in the dead zone", true, SDL_CONTROLLER_AXIS_LEFTX, -2000, "-25"},
        {"stick down", true, SDL_CONTROLLER_AXIS_LEFTY, 32767, "+28"},
        {"right stick does nothing", true, SDL_CONTROLLER_AXIS_RIGHTX, 32767, ""},
        {"stick up", true, SDL_CONTROLLER_AXIS_LEFTY, -32768, "-28"},
    };
    // clang-format on
    for (const Step& step : steps) {
        if (step.isAxis) {
            axis(static_cast<SDL_GameControllerAxis>(step.which), static_cast<Sint16>(step.value));
        } else {
            button(static_cast<SDL_GameControllerButton>(step.which), step.value != 0);
        }
        EXPECT_EQ(events(), step.keys) << step.name;
    }
}

TEST_F(SdlPadTest, UnpluggingReleasesWhatWasHeldAndPluggingInAgainWorks) {
    plug();
    button(SDL_CONTROLLER_BUTTON_B, true);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    EXPECT_EQ(events(), "+28 +26"); // held as it came: presses in the table's order
    unplug();
    EXPECT_EQ(events(), "-28 -26");
    plug();
    EXPECT_EQ(events(), "");
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(events(), "+27");
}

} // namespace

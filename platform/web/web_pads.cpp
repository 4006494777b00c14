#include "platform/web/web_pads.h"

#include "platform/pad.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace platform {

namespace {

// The controllers seen, by their place in navigator.getGamepads().
std::map<int, PadKeys> pads;

// Buttons and axes of the Gamepad API's "standard" layout. Other layouts
// number them as they like, so they are not read.
constexpr int kStandardA = 0;
constexpr int kStandardB = 1;
constexpr int kStandardBack = 8;
constexpr int kStandardStart = 9;
constexpr int kStandardUp = 12;
constexpr int kStandardDown = 13;
constexpr int kStandardLeft = 14;
constexpr int kStandardRight = 15;
constexpr int kStandardStickX = 0;
constexpr int kStandardStickY = 1;

// An axis of -1..1 as PadState's -32768..32767. The standard layout's y
// already grows downwards.
int axisValue(const EmscriptenGamepadEvent& pad, int axis) {
    if (axis >= pad.numAxes || !std::isfinite(pad.axis[axis])) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::lround(pad.axis[axis] * 32767.0), -32768L, 32767L));
}

PadState stateOf(const EmscriptenGamepadEvent& pad) {
    constexpr struct {
        int button;
        unsigned bit;
    } kButtons[] = {
        {kStandardUp, kPadUp},       {kStandardDown, kPadDown}, {kStandardLeft, kPadLeft},
        {kStandardRight, kPadRight}, {kStandardA, kPadA},       {kStandardB, kPadB},
        {kStandardStart, kPadStart}, {kStandardBack, kPadBack},
    };
    PadState state;
    for (const auto& button : kButtons) {
        if (button.button < pad.numButtons && pad.digitalButton[button.button]) {
            state.buttons |= button.bit;
        }
    }
    state.stickX = axisValue(pad, kStandardStickX);
    state.stickY = axisValue(pad, kStandardStickY);
    return state;
}

} // namespace

void pollPads(std::deque<Event>& out) {
    // No Gamepad API: every controller seen before has gone.
    const int count = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS
                          ? emscripten_get_num_gamepads()
                          : 0;
    for (auto it = pads.begin(); it != pads.end();) {
        if (it->first >= count) {
            queueKeyEvents(it->second.releaseAll(), out);
            it = pads.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = 0; index < count; ++index) {
        EmscriptenGamepadEvent pad{};
        const bool read = emscripten_get_gamepad_status(index, &pad) == EMSCRIPTEN_RESULT_SUCCESS;
        if (!read || !pad.connected || std::string_view(pad.mapping) != "standard") {
            const auto seen = pads.find(index);
            if (seen != pads.end()) {
                queueKeyEvents(seen->second.releaseAll(), out);
                pads.erase(seen);
            }
            continue;
        }
        queueKeyEvents(pads[index].update(stateOf(pad)), out);
    }
}

} // namespace platform

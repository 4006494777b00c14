// Game controllers through SDL's game controller API: each controller SDL
// reports is opened, and its buttons and left stick become the keys of
// platform/pad.h, queued as the window handler's key events.
#include "platform/sdl/sdl_pad.h"

#include "platform/pad.h"

#include <map>

namespace platform {

namespace {
struct Pad {
    SDL_GameController* controller = nullptr;
    PadState state;
    PadKeys keys;
};
// The open controllers by SDL's instance id, which stays the same while
// the device is plugged in (device indexes shift as others come and go).
std::map<SDL_JoystickID, Pad> pads;

unsigned buttonBit(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return kPadRight;
    case SDL_CONTROLLER_BUTTON_A:
        return kPadA;
    case SDL_CONTROLLER_BUTTON_B:
        return kPadB;
    case SDL_CONTROLLER_BUTTON_START:
        return kPadStart;
    case SDL_CONTROLLER_BUTTON_BACK:
        return kPadBack;
    default:
        return 0;
    }
}

// The buttons and stick as they are now, for a controller just opened.
PadState currentState(SDL_GameController* controller) {
    constexpr SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_BACK,
    };
    PadState state;
    for (SDL_GameControllerButton button : kButtons) {
        if (SDL_GameControllerGetButton(controller, button) != 0) {
            state.buttons |= buttonBit(static_cast<Uint8>(button));
        }
    }
    state.stickX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.stickY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    return state;
}

void open(int deviceIndex, std::deque<Event>& out) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return; // not a controller SDL knows how to read: no keys from it
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (pads.count(id) != 0) {
        // Announced twice: give back the reference this second open took.
        SDL_GameControllerClose(controller);
        return;
    }
    Pad& pad = pads[id];
    pad.controller = controller;
    // What is held as it comes counts: SDL sends no event for it.
    pad.state = currentState(controller);
    queueKeyEvents(pad.keys.update(pad.state), out);
}

void close(SDL_JoystickID id, std::deque<Event>& out) {
    auto found = pads.find(id);
    if (found == pads.end()) {
        return;
    }
    queueKeyEvents(found->second.keys.releaseAll(), out);
    SDL_GameControllerClose(found->second.controller);
    pads.erase(found);
}

Pad* find(SDL_JoystickID id) {
    auto found = pads.find(id);
    return found == pads.end() ? nullptr : &found->second;
}

void setButton(Pad& pad, Uint8 button, bool pressed) {
    const unsigned bit = buttonBit(button);
    pad.state.buttons = pressed ? pad.state.buttons | bit : pad.state.buttons & ~bit;
}

void setAxis(Pad& pad, Uint8 axis, Sint16 value) {
    // SDL's y grows downwards already, as PadState's does.
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        pad.state.stickX = value;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        pad.state.stickY = value;
    }
}
} // namespace

void sdl::openPads() {
    // Without it there are simply no controllers; the keyboard still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void sdl::closePads() {
    for (auto& [id, pad] : pads) {
        SDL_GameControllerClose(pad.controller);
    }
    pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool sdl::translatePad(const SDL_Event& in, std::deque<Event>& out) {
    Pad* pad = nullptr;
    switch (in.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open(in.cdevice.which, out);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        close(in.cdevice.which, out);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        pad = find(in.cbutton.which);
        if (pad != nullptr) {
            setButton(*pad, in.cbutton.button, in.cbutton.state == SDL_PRESSED);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        pad = find(in.caxis.which);
        if (pad != nullptr) {
            setAxis(*pad, in.caxis.axis, in.caxis.value);
        }
        break;
    default:
        return false;
    }
    if (pad != nullptr) {
        queueKeyEvents(pad->keys.update(pad->state), out);
    }
    return true;
}

} // namespace platform

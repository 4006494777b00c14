/*
 * Maps SDL key codes to the game's virtual-key codes. Letters, digits and F1–F24 are computed from
 * their contiguous SDL ranges, and every other key is looked up in a fixed table. In that table
 * the left and right Shift, Ctrl and Alt, and both Enter keys, share one code.
 */
#include "platform/sdl/keys.h"

#include <SDL.h>

namespace platform {

namespace {
// One table entry: an SDL key code and the virtual-key code it becomes.
struct KeyPair {
    SDL_Keycode device;
    int virtualKey;
};

// Keys outside the contiguous ranges handled in virtualKeyFromDeviceKey().
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},          {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},  {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},     {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},      {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},  {SDLK_END, 0x23},          {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},      {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},    {SDLK_KP_0, 0x60},         {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},      {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},      {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},      {SDLK_KP_9, 0x69},         {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},   {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
};
} // namespace

int virtualKeyFromDeviceKey(std::int32_t deviceKey) {
    // Offset within the range, so SDLK_c, two past SDLK_a, gives 0x41 + 2 = 0x43.
    if (deviceKey >= SDLK_a && deviceKey <= SDLK_z) {
        return 0x41 + (deviceKey - SDLK_a);
    }
    if (deviceKey >= SDLK_0 && deviceKey <= SDLK_9) {
        return 0x30 + (deviceKey - SDLK_0);
    }
    if (deviceKey >= SDLK_F1 && deviceKey <= SDLK_F12) {
        return 0x70 + (deviceKey - SDLK_F1);
    }
    // F13 onward form a separate SDL range, continuing the codes from 0x7C, right after F12's 0x70
    // + 11 = 0x7B.
    if (deviceKey >= SDLK_F13 && deviceKey <= SDLK_F24) {
        return 0x7C + (deviceKey - SDLK_F13);
    }
    // A linear scan of the short table, where the first match wins.
    for (const KeyPair& pair : kNamedKeys) {
        if (pair.device == deviceKey) {
            return pair.virtualKey;
        }
    }
    // Keys with no code give -1, and translate() drops their events.
    return -1;
}

} // namespace platform

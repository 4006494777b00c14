// Shared by the SDL implementation files of the platform layer only; never
// included outside platform/*.cpp (it names no SDL type, but nothing else
// has a use for it).
#pragma once

#include <cstdint>

namespace platform::sdl {

// Removes every timer that delivers to `window` (the window is going away).
void killWindowTimers(const void* window);

// True when video runs on a driver with no screen (offscreen, dummy).
bool headless();

} // namespace platform::sdl

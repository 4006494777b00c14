// Device keys to the game's virtual-key codes (the index into KeyState).
// Used by the platform's event translation; exposed so the table can be
// checked without a display.
#pragma once

#include <cstdint>

namespace platform {

// The virtual-key code 0..255 for a windowing-library key code, or -1 for a
// key that has none (such keys never reach the window handler).
int virtualKeyFromDeviceKey(std::int32_t deviceKey);

} // namespace platform

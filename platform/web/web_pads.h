// Controllers in the page, read through the browser's Gamepad API.
#pragma once

#include "platform/events.h"

#include <deque>

namespace platform {

// Reads every controller the page sees (navigator.getGamepads()) and
// appends the key changes its buttons and stick made since the last call
// to `out`, as the keyboard's KeyDown and KeyUp events. Called once per
// animation frame, before the frame's events are handled.
void pollPads(std::deque<Event>& out);

} // namespace platform

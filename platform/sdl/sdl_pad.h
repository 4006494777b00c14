// Game controllers in the SDL backend (sdl_pad.cpp), for its event queue
// (sdl_events.cpp) and its start and end (sdl_video.cpp) only.
#pragma once

#include "platform/events.h"

#include <SDL.h>

#include <deque>

namespace platform::sdl {

// Starts SDL's controller support; openDisplay() calls it. Controllers
// plugged in already are announced as events, like those plugged in later.
void openPads();
// Closes every controller; closeDisplay() calls it before SDL ends.
void closePads();

// Handles one of SDL's controller events: a controller plugged in is opened
// and queues the keys it holds already, one unplugged is closed after
// queueing the release of every key it held, and a button or the left stick
// queues the key changes it makes. Key events go on `out`. False for any
// other event.
bool translatePad(const SDL_Event& in, std::deque<Event>& out);

} // namespace platform::sdl

// Operating-system primitives for the music worker: events that can be waited
// on together, a periodic timer that sets an event, thread priority and a
// plain sleep. They use the C++ library and the kernel only (no windowing or
// audio library), so the music core and its tests can use them anywhere.
//
// Thread rules: an event may be set, reset and waited on from any thread; it
// is created and closed by its owner while no other thread uses it. A
// periodic timer is started and stopped by one thread (the window thread, in
// the game); its own thread only sets the event it was given.
#pragma once

#include <memory>
#include <thread>

namespace platform {

// An event: signalled or not. A manual-reset event stays signalled until
// resetEvent(); an auto-reset event is cleared by the one wait it ends, so
// setting it twice before a wait ends one wait only.
struct EventHandle;

// A new unsignalled event; null when the system has no handle to give.
EventHandle* createEvent(bool manualReset);
// Releases the event; null is ignored.
void closeEvent(EventHandle* event);
bool setEvent(EventHandle* event);
bool resetEvent(EventHandle* event);

// Waits until one of `count` events is signalled or `timeoutMs` pass (0 only
// looks). Returns the index of a signalled event (the first in the list when
// several are), clearing it when it is auto-reset, or -1 when the time ran out
// or the wait failed.
int waitEvents(EventHandle* const* events, int count, int timeoutMs);
inline bool waitEvent(EventHandle* event, int timeoutMs) {
    return waitEvents(&event, 1, timeoutMs) == 0;
}

// Sets an event every `periodMs` from a thread of its own, on a steady clock
// (a late period is not made up by a burst). Destruction stops it and joins
// its thread; the event must outlive it.
class PeriodicTimer {
  public:
    virtual ~PeriodicTimer() = default;
};

// A running timer, or null when it could not be made.
std::unique_ptr<PeriodicTimer> startPeriodicTimer(int periodMs, EventHandle* event);

// Asks the system to run `thread` ahead of everything else (real-time
// scheduling). A refusal (no permission) is ignored; false reports it.
bool raiseThreadPriority(std::thread& thread);

void sleepMs(int ms);

} // namespace platform

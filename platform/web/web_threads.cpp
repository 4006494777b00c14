#include "platform/process.h"
#include "platform/threads.h"

#include <emscripten/emscripten.h>

// A page runs the program on one thread and never blocks it: an event is a
// flag, a wait only looks at the flags, and there is no timer thread to
// start. The music player has no worker here (the audio callback pumps it),
// so these serve the objects it makes and closes all the same.
namespace platform {

struct EventHandle {
    bool manualReset = false;
    bool set = false;
};

EventHandle* createEvent(bool manualReset) {
    return new EventHandle{manualReset, false};
}

void closeEvent(EventHandle* event) {
    delete event;
}

bool setEvent(EventHandle* event) {
    if (event == nullptr) {
        return false;
    }
    event->set = true;
    return true;
}

bool resetEvent(EventHandle* event) {
    if (event == nullptr) {
        return false;
    }
    event->set = false;
    return true;
}

// Nothing else can set an event while this thread waits, so waiting longer
// than a look would only stall the page.
int waitEvents(EventHandle* const* events, int count, int) {
    for (int i = 0; i < count; ++i) {
        if (events[i] != nullptr && events[i]->set) {
            if (!events[i]->manualReset) {
                events[i]->set = false;
            }
            return i;
        }
    }
    return -1;
}

std::unique_ptr<PeriodicTimer> startPeriodicTimer(int, EventHandle*) {
    return nullptr;
}

bool raiseThreadPriority(std::thread&) {
    return false;
}

void sleepMs(int) {}

// A page's priority is the browser's to set.
void raisePriority() {}

} // namespace platform

/*
 * Runs a caller's step over and over on its own thread, started through start() and ended through
 * stop(), which the destructor also calls. The thread first waits at a gate on the stop and resume
 * events, then repeats the step until the stop event is set. The stop event is manual-reset and
 * never reset, so once stop() has run, start() refuses for good.
 */
#include "player/worker_thread.h"

#include <system_error>

EventObject::EventObject(bool manualReset) : handle_(platform::createEvent(manualReset)) {}

EventObject::~EventObject() {
    platform::closeEvent(handle_);
}

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
    stop();
}

bool WorkerThread::start(std::function<void()> step, bool suspended) {
    // stopEvent_.wait(0) is true only after a stop, because the manual-reset event stays set; that
    // is how a stopped object refuses to restart.
    if (thread_.joinable() || !step || stopEvent_.handle() == nullptr ||
        resumeEvent_.handle() == nullptr || stopEvent_.wait(0)) {
        return false;
    }
    step_ = std::move(step);
    if (!suspended) {
        // Setting resume before the thread exists lets body() pass its gate at once.
        resumeEvent_.set();
    }
    try {
        thread_ = std::thread([this] { body(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::resume() {
    resumeEvent_.set();
}

void WorkerThread::stop() {
    // The event is set before the join so that both loops in body() see it and return; the
    // joinable check makes a second stop(), or one after a failed start(), just set the event
    // again.
    stopEvent_.set();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WorkerThread::raisePriority() {
    platform::raiseThreadPriority(thread_);
}

void WorkerThread::body() {
    // A suspended worker waits for resume(), or for a stop that comes first.
    platform::EventHandle* gate[2] = {stopEvent_.handle(), resumeEvent_.handle()};
    // The gate ends only when waitEvents returns 1; on every other return, including the
    // one-second timeout, the stop event is checked, so a stop while held ends the thread without
    // running a step.
    while (platform::waitEvents(gate, 2, 1000) != 1) {
        if (stopEvent_.wait(0)) {
            return;
        }
    }
    while (!stopEvent_.wait(0)) {
        step_();
    }
}

// EventObject: one system event, manual or auto reset. WorkerThread: a thread
// that runs a step over and over until stop() is asked for.
//
// Thread rules: start() and stop() are called by one controlling thread (the
// window thread, in the game); the step runs on the worker only. stop() sets
// the stop event and joins the worker. It never abandons a running thread:
// every wait a step makes must also end when the stop event is set (wait on
// it together with what the step waits for), so stop() returns as soon as
// the current step gives up. A stopped object is not started again: the stop
// event is never reset. Destruction stops the worker, so an owner that keeps
// the worker as its last member has it joined before anything the step uses
// is destroyed.
#pragma once

#include "platform/threads.h"

#include <functional>
#include <thread>

class EventObject {
  public:
    // Unsignalled to begin with. handle() is null when the system had none
    // to give; every operation then fails.
    explicit EventObject(bool manualReset);
    ~EventObject();
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    bool set() { return platform::setEvent(handle_); }
    bool reset() { return platform::resetEvent(handle_); }
    // True when the event was (or became) signalled within `timeoutMs`.
    bool wait(int timeoutMs) { return platform::waitEvent(handle_, timeoutMs); }
    platform::EventHandle* handle() const { return handle_; }

  private:
    platform::EventHandle* handle_;
};

class WorkerThread {
  public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the worker running `step` over and over, held before its first
    // step when `suspended` until resume(). False when a worker already
    // exists, when stop() was called before (a stopped object is not started
    // again), or when none could be made.
    bool start(std::function<void()> step, bool suspended = false);
    void resume();
    // Asks the worker to end and joins it. Safe to repeat.
    void stop();
    bool running() const { return thread_.joinable(); }
    // Real-time priority for the worker where the system permits it;
    // a refusal changes nothing.
    void raisePriority();

    // Set by stop(); never reset. The step waits on it with whatever else
    // it waits for.
    EventObject& stopEvent() { return stopEvent_; }

  private:
    void body();

    EventObject stopEvent_{true};
    EventObject resumeEvent_{true};
    std::function<void()> step_;
    std::thread thread_;
};

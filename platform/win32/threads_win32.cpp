#include "platform/threads.h"

#include <windows.h>

#include <mmsystem.h>
#include <pthread.h>

#include <chrono>

namespace platform {

// A kernel event object; the kernel does the manual- and auto-reset rules.
struct EventHandle {
    HANDLE handle = nullptr;
};

EventHandle* createEvent(bool manualReset) {
    HANDLE handle = CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
    if (handle == nullptr) {
        return nullptr;
    }
    return new EventHandle{handle};
}

void closeEvent(EventHandle* event) {
    if (event == nullptr) {
        return;
    }
    CloseHandle(event->handle);
    delete event;
}

bool setEvent(EventHandle* event) {
    return event != nullptr && SetEvent(event->handle) != 0;
}

bool resetEvent(EventHandle* event) {
    return event != nullptr && ResetEvent(event->handle) != 0;
}

int waitEvents(EventHandle* const* events, int count, int timeoutMs) {
    constexpr int kMaxEvents = 8;
    if (count < 1 || count > kMaxEvents) {
        return -1;
    }
    HANDLE handles[kMaxEvents];
    for (int i = 0; i < count; ++i) {
        if (events[i] == nullptr) {
            return -1;
        }
        handles[i] = events[i]->handle;
    }
    // With several signalled, the kernel reports the lowest index and clears
    // only that one when it is auto-reset. A negative timeout only looks.
    DWORD result =
        WaitForMultipleObjects(DWORD(count), handles, FALSE, DWORD(timeoutMs < 0 ? 0 : timeoutMs));
    if (result < WAIT_OBJECT_0 + DWORD(count)) {
        return int(result - WAIT_OBJECT_0);
    }
    return -1;
}

namespace {

// The multimedia timer sets the event itself on each period (no callback
// runs here); killing it waits for a tick in progress to end.
class MultimediaTimer : public PeriodicTimer {
  public:
    explicit MultimediaTimer(UINT id) : id_(id) {}
    ~MultimediaTimer() override { timeKillEvent(id_); }

  private:
    UINT id_;
};

} // namespace

std::unique_ptr<PeriodicTimer> startPeriodicTimer(int periodMs, EventHandle* event) {
    if (periodMs < 1 || event == nullptr) {
        return nullptr;
    }
    // With TIME_CALLBACK_EVENT_SET the "callback" is the event handle.
    UINT id = timeSetEvent(UINT(periodMs), 1, reinterpret_cast<LPTIMECALLBACK>(event->handle), 0,
                           TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_KILL_SYNCHRONOUS);
    if (id == 0) {
        return nullptr;
    }
    return std::make_unique<MultimediaTimer>(id);
}

bool raiseThreadPriority(std::thread& thread) {
    if (!thread.joinable()) {
        return false;
    }
    // std::thread runs on the posix thread layer here; its thread has a
    // kernel handle behind it. Time-critical is the highest level of an
    // ordinary process and needs no privilege.
    HANDLE handle = pthread_gethandle(thread.native_handle());
    return handle != nullptr && SetThreadPriority(handle, THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform

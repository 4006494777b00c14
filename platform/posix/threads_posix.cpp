#include "platform/threads.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace platform {

// An eventfd: its counter is non-zero while the event is signalled.
struct EventHandle {
    int fd = -1;
    bool manualReset = false;
};

namespace {

// Empties the counter; true when it was non-zero (this caller took the signal).
bool drain(int fd) {
    std::uint64_t value = 0;
    return read(fd, &value, sizeof value) == sizeof value;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

EventHandle* createEvent(bool manualReset) {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return new EventHandle{fd, manualReset};
}

void closeEvent(EventHandle* event) {
    if (event == nullptr) {
        return;
    }
    close(event->fd);
    delete event;
}

bool setEvent(EventHandle* event) {
    if (event == nullptr) {
        return false;
    }
    std::uint64_t one = 1;
    // The counter saturating (EAGAIN) still leaves the event signalled.
    return write(event->fd, &one, sizeof one) == sizeof one || errno == EAGAIN;
}

bool resetEvent(EventHandle* event) {
    if (event == nullptr) {
        return false;
    }
    drain(event->fd);
    return true;
}

int waitEvents(EventHandle* const* events, int count, int timeoutMs) {
    constexpr int kMaxEvents = 8;
    if (count < 1 || count > kMaxEvents) {
        return -1;
    }
    pollfd fds[kMaxEvents];
    for (int i = 0; i < count; ++i) {
        if (events[i] == nullptr) {
            return -1;
        }
        fds[i] = {events[i]->fd, POLLIN, 0};
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int ready = poll(fds, nfds_t(count), remainingMs(deadline));
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        for (int i = 0; ready > 0 && i < count; ++i) {
            if ((fds[i].revents & POLLIN) == 0) {
                continue;
            }
            // Another waiter may have taken an auto-reset signal first; then
            // this wait goes on.
            if (events[i]->manualReset || drain(events[i]->fd)) {
                return i;
            }
        }
        if (remainingMs(deadline) == 0) {
            return -1;
        }
    }
}

namespace {

class TimerThread : public PeriodicTimer {
  public:
    TimerThread(int timerFd, EventHandle* quit, EventHandle* target)
        : timerFd_(timerFd), quit_(quit), target_(target), thread_([this] { run(); }) {}
    ~TimerThread() override {
        setEvent(quit_);
        thread_.join();
        close(timerFd_);
        closeEvent(quit_);
    }

  private:
    void run() {
        pollfd fds[2] = {{timerFd_, POLLIN, 0}, {quit_->fd, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            // The expiry count says how many periods passed; the event is set
            // once whatever it is, like any late tick.
            std::uint64_t expiries = 0;
            if (read(timerFd_, &expiries, sizeof expiries) == sizeof expiries) {
                setEvent(target_);
            }
        }
    }

    int timerFd_;
    EventHandle* quit_;
    EventHandle* target_;
    std::thread thread_;
};

} // namespace

std::unique_ptr<PeriodicTimer> startPeriodicTimer(int periodMs, EventHandle* event) {
    if (periodMs < 1 || event == nullptr) {
        return nullptr;
    }
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    itimerspec period{};
    period.it_interval.tv_sec = periodMs / 1000;
    period.it_interval.tv_nsec = long(periodMs % 1000) * 1'000'000;
    period.it_value = period.it_interval;
    EventHandle* quit = createEvent(true);
    if (quit == nullptr || timerfd_settime(fd, 0, &period, nullptr) != 0) {
        closeEvent(quit);
        close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<TimerThread>(fd, quit, event);
    } catch (const std::system_error&) {
        closeEvent(quit);
        close(fd);
        return nullptr;
    }
}

bool raiseThreadPriority(std::thread& thread) {
    if (!thread.joinable()) {
        return false;
    }
    // A real-time level above every ordinary thread that leaves the higher
    // levels to the system's own threads. Without the permission the call is
    // refused and the thread keeps its normal share.
    sched_param param{};
    param.sched_priority = 10;
    return pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param) == 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform

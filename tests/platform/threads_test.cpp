// The worker's system primitives: events (manual and auto reset, waited on
// together), the periodic timer, and WorkerThread's start, suspend and stop.
#include "platform/threads.h"
#include "player/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using Clock = std::chrono::steady_clock;

namespace {

TEST(Events, ManualResetStaysSignalledAutoResetEndsOneWait) {
    EventObject manual(true);
    EventObject automatic(false);
    ASSERT_NE(manual.handle(), nullptr);
    ASSERT_NE(automatic.handle(), nullptr);
    // Fresh events start unsignalled, and wait(0) only polls them without blocking.
    EXPECT_FALSE(manual.wait(0));
    EXPECT_FALSE(automatic.wait(0));

    manual.set();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(0));

    // Set twice, taken once.
    automatic.set();
    automatic.set();
    EXPECT_TRUE(automatic.wait(0));
    // The first wait consumed the single signal, so this poll finds the event clear.
    EXPECT_FALSE(automatic.wait(0));
}

TEST(Events, WaitingOnTwoEndsOnEitherAndTimesOut) {
    EventObject stop(true);
    EventObject tick(false);
    platform::EventHandle* both[2] = {stop.handle(), tick.handle()};
    const auto start = Clock::now();
    // Neither event is set, so the 30 ms wait times out with -1; the check allows 5 ms of clock
    // slack.
    EXPECT_EQ(platform::waitEvents(both, 2, 30), -1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));

    tick.set();
    // The result is the index in the array of the event that ended the wait, here 1 for tick.
    EXPECT_EQ(platform::waitEvents(both, 2, 1000), 1);
    EXPECT_EQ(platform::waitEvents(both, 2, 0), -1) << "the auto-reset event was taken";
    stop.set();
    tick.set();
    EXPECT_EQ(platform::waitEvents(both, 2, 1000), 0) << "the first signalled event wins";
    EXPECT_EQ(platform::waitEvents(both, 2, 1000), 0) << "a manual-reset event stays set";
    EXPECT_TRUE(tick.wait(0)) << "an event not reported is not taken";
    // An empty array returns -1 at once.
    EXPECT_EQ(platform::waitEvents(nullptr, 0, 0), -1);
}

TEST(Events, ASetFromAnotherThreadEndsTheWait) {
    EventObject e(false);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.set();
    });
    EXPECT_TRUE(e.wait(5000));
    setter.join();
}

TEST(PeriodicTimer, SetsItsEventEveryPeriodUntilDestroyed) {
    EventObject e(false);
    auto timer = platform::startPeriodicTimer(10, e.handle());
    ASSERT_NE(timer, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(e.wait(2000)) << "tick " << i;
    }
    // Ten ticks of 10 ms cannot come in less than about 100 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    // Destroying the owning handle stops the timer; the reset after it clears any tick set just
    // before, so only a later tick could end the wait.
    timer.reset();
    e.reset();
    // 60 ms covers six periods of 10 ms.
    EXPECT_FALSE(e.wait(60)) << "a destroyed timer went on ticking";
    // A zero period or a null event gives no timer.
    EXPECT_EQ(platform::startPeriodicTimer(0, e.handle()), nullptr);
    EXPECT_EQ(platform::startPeriodicTimer(10, nullptr), nullptr);
}

// Counts its worker's steps; each step sleeps on the stop event like a real
// worker's.
struct Counter {
    std::atomic<int> steps{0};
    WorkerThread worker;

    // By default the worker runs its first step at once; with suspended true it holds until
    // resume().
    bool start(bool suspended = false) {
        return worker.start(
            [this] {
                ++steps;
                // The 2 ms wait paces each step, so the counter grows slowly.
                worker.stopEvent().wait(2);
            },
            suspended);
    }
    void resume() { worker.resume(); }
    void stop() { worker.stop(); }
    bool running() const { return worker.running(); }
};

TEST(WorkerThread, RunsStepsUntilStoppedAndJoins) {
    Counter c;
    ASSERT_TRUE(c.start());
    EXPECT_FALSE(c.start()) << "a second worker was made";
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The deadline keeps the test from hanging if the worker never steps.
    while (c.steps < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    c.stop();
    // stop() has returned, so the worker has already ended here.
    EXPECT_FALSE(c.running());
    const int steps = c.steps;
    EXPECT_GE(steps, 3);
    // Waiting 20 ms after stop shows that no step runs later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(c.steps, steps);
    // Stopping an already stopped worker is allowed.
    c.stop();
    // The stop request stays: a stopped worker is not started again.
    EXPECT_FALSE(c.start());
    EXPECT_FALSE(c.running());
}

TEST(WorkerThread, SuspendedWorkerWaitsForResumeOrEndsOnStop) {
    Counter held;
    ASSERT_TRUE(held.start(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // After 30 ms a suspended worker has still run no step.
    EXPECT_EQ(held.steps, 0);
    held.resume();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (held.steps == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(held.steps, 0);

    Counter never;
    ASSERT_TRUE(never.start(true));
    const auto asked = Clock::now();
    never.stop();
    // Stopping a worker that was never resumed must end it quickly, without running any step.
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(never.steps, 0);
}

} // namespace

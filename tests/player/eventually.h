// Waiting, in tests, for something another thread or the audio device does.
#pragma once

#include <chrono>
#include <thread>

// Polls `done` every 5 ms for up to `seconds`; true once it holds.
template <typename Done>
bool eventually(Done done, double seconds = 5.0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Speed of the headless simulator: frames of a game in play per second, as
// derivar-sim --quiet runs them.
#include "game/frame_line.h"
#include "game/simulation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A busy game: F1 held (a lost game restarts at once), moves, turns and fast
// drops all the time.
std::vector<KeyEvent> busyKeys(std::uint64_t frames) {
    constexpr std::uint8_t kF1 = 0x70, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
    std::vector<KeyEvent> events{{1, kF1, true}};
    for (std::uint64_t f = 2; f <= frames; ++f) {
        if (f % 7 == 0) {
            events.push_back({f, (f / 7) % 2 ? kLeft : kRight, true});
        }
        if (f % 11 == 0) {
            events.push_back({f, kUp, true});
        }
        if (f % 60 == 0) {
            events.push_back({f, kDown, (f / 60) % 2 == 1});
        }
    }
    return events;
}

void playingFrames(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    const std::vector<KeyEvent> events = busyKeys(frames);
    for (auto _ : state) {
        runSimulation(12345, frames, events, true, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(playingFrames)->Arg(100000)->Unit(benchmark::kMillisecond);

// Keys held from frame 1 only: what derivar-sim --quiet does between events.
void heldKeyFrames(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    const std::vector<KeyEvent> events{{1, 0x70, true}, {1, 0x28, true}};
    for (auto _ : state) {
        runSimulation(12345, frames, events, true, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(heldKeyFrames)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

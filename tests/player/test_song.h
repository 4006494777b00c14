// A small song for the audio tests: a looping sawtooth sample on voices 0 and
// 1 playing a rising line at speed 1 (a new row every tick), so every chunk
// after the lead-in differs from its neighbours and a dropped, repeated or
// swapped chunk shows.
#pragma once

#include "tests/music/module_builder.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> audioTestSong() {
    using namespace testsong;
    ModuleBuilder b;
    std::vector<std::int8_t> saw(64);
    for (int i = 0; i < 64; ++i) {
        saw[std::size_t(i)] = std::int8_t(i * 4 - 128);
    }
    b.sample(1, saw, 0, 32, 64);
    Pattern melody{};
    Pattern bass{};
    for (int row = 0; row < kPatternRows; ++row) {
        melody[std::size_t(row)] = Row{std::int8_t(13 + row), 1, std::uint8_t(row == 0 ? 2 : 0), 1};
        bass[std::size_t(row)] = Row{std::int8_t(row % 4 == 0 ? -11 + row : 0), 1, 0, 0};
    }
    b.patterns = {melody, bass};
    b.steps.push_back(Step{StepEntry{1}, StepEntry{2}, StepEntry{0}, StepEntry{0}});
    b.steps.push_back(Step{StepEntry{2, 0, 5}, StepEntry{1, 0, -3}, StepEntry{0}, StepEntry{0}});
    return b.build();
}

// The game run headless: key events apply before their frame, in file order.
#include "game/frame_line.h"
#include "game/game.h"
#include "game/simulation.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> runLines(std::uint64_t frames, const std::vector<KeyEvent>& events) {
    std::FILE* out = std::tmpfile();
    runSimulation(1, frames, events, false, out);
    std::rewind(out);
    std::vector<std::string> lines;
    char buffer[kMaxFrameLine];
    while (std::fgets(buffer, sizeof buffer, out)) {
        lines.emplace_back(buffer);
    }
    std::fclose(out);
    return lines;
}

bool playingIn(const std::string& line) {
    return line.find("\"playing\":1") != std::string::npos;
}

TEST(Simulation, EventsApplyBeforeTheirFrameInFileOrder) {
    // F1 down before frame 3: frame 3's input starts the game.
    auto lines = runLines(4, {{3, kVkF1, true}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(playingIn(lines[1]));
    EXPECT_TRUE(playingIn(lines[2]));

    // Down then up in the same frame leaves the key up.
    lines = runLines(4, {{3, kVkF1, true}, {3, kVkF1, false}});
    EXPECT_FALSE(playingIn(lines[3]));
    // Up then down leaves it down.
    lines = runLines(4, {{3, kVkF1, false}, {3, kVkF1, true}});
    EXPECT_TRUE(playingIn(lines[2]));
}

} // namespace

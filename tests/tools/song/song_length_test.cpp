// The song length of `derivar-song info`: rows at the running speed, jumps
// taken at the end of the pattern, stopping where the song repeats; and that
// the real sequencer, effects and all, is where the length says it is.
#include "music/sequencer.h"
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

namespace {

struct LengthCase {
    const char* name;
    const char* steps; // the steps block body; patterns a, b (plain), s (speed), j (jump)
    int patchJumpTo;   // >= 0: the jump row's parameter, written into the module
    std::uint32_t steps_;
    std::uint64_t ticks;
    std::uint32_t loopStep;
};

std::string source(const char* steps) {
    return std::string("table w sine\nsynth x\n  wave w\nend\n"
                       "pattern a\n  C-3 x\n  --- *15\nend\n"
                       "pattern b\n  --- *16\nend\n"
                       "pattern s\n  --- .. speed:2\n  --- *7\n  --- .. speed:0\n  --- *7\nend\n"
                       "pattern j\n  --- *4\n  --- .. jump:1\n  --- *11\nend\n"
                       "steps\n") +
           steps + "end\n";
}

TEST(SongLength, WalksSpeedsAndJumpsUntilTheSongRepeats) {
    const LengthCase cases[] = {
        {"plain steps loop to the start", "a | a | a | a\nb | b | b | b\n", -1, 2, 192, 0},
        // Speed 2 for 8 rows, then speed 0 (one tick a row) for 8; the next
        // entry at step 0 comes with speed 0, not the starting 6, so the walk
        // goes round once more before it repeats.
        {"speed changes", "s | b | b | b\n", -1, 2, 2 * (16 + 8), 0},
        {"jump back", "a | b | b | b\nb | b | b | b\nj | b | b | b\n", -1, 3, 288, 1},
        // A jump at or past the end starts the song over, as the player does.
        {"jump past the end", "a | b | b | b\nb | b | b | b\nj | b | b | b\n", 3, 3, 288, 0},
        {"jump far past the end", "a | b | b | b\nb | b | b | b\nj | b | b | b\n", 200, 3, 288, 0},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        CompileResult r = compileSong(source(c.steps));
        ASSERT_TRUE(r.ok()) << r.error;
        std::vector<std::uint8_t> m = r.module;
        SongModule song(m.data(), m.size());
        ASSERT_EQ(song.load(), kLoadOk);
        if (c.patchJumpTo >= 0) {
            // Pattern j is pattern 4; its jump is on row 4.
            std::uint8_t* cell = song.patterns + 3 * 48 + 4 * 3;
            ASSERT_EQ(cell[1] & 15, 7);
            cell[2] = std::uint8_t(c.patchJumpTo);
        }
        SongLength length = songLength(song);
        EXPECT_EQ(length.steps, c.steps_);
        EXPECT_EQ(length.ticks, c.ticks);
        EXPECT_EQ(length.loopStep, c.loopStep);
        EXPECT_EQ(length.leadIn, 21u);

        // Played for real, effects and all, the tick that ends the length
        // reads row 0 of the loop step.
        Sequencer player(song, true);
        player.open();
        for (std::uint64_t t = 1; t < length.leadIn + 1 + length.ticks; ++t) {
            player.tick();
        }
        EXPECT_EQ(player.row(), 0);
        EXPECT_EQ(player.step(), std::int32_t(c.loopStep));
        EXPECT_TRUE(player.tick()) << "the length does not end on a row";
    }
}

} // namespace

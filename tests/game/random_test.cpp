// The random draws and how a new piece uses them.
#include "tests/game/game_fixture.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using RandomTest = GameTest;

TEST_F(RandomTest, GeneratorStartsAtOneAndStepsTheCongruence) {
    // The fixture's fresh game must leave the state at 1, since the table below is the sequence
    // from that state.
    EXPECT_EQ(randomState(), 1u);
    // state = state * 214013 + 2531011, output = bits 16..30.
    const int fromOne[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : fromOne) {
        EXPECT_EQ(randomInt(), expected);
    }
    seedRandom(-1); // 0xFFFFFFFF: the product wraps modulo 2^32
    // The expectation is worked in unsigned arithmetic so it wraps the same way: 0xFFFFFFFF *
    // 214013 wraps to -214013, plus 2531011 gives 2316998, whose bits 16..30 are 35.
    EXPECT_EQ(randomInt(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    EXPECT_EQ(randomState(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST_F(RandomTest, SameSeedGivesSameShapesAndColours) {
    // The lambda reseeds before each run so the three runs start alike, and returns the (shape,
    // colour) pairs of 50 successive spawns.
    auto pieces = [](std::int32_t seed) {
        seedRandom(seed);
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 50; ++i) {
            spawnPiece();
            out.emplace_back(game.piece.shape, game.piece.colour);
        }
        return out;
    };
    const auto first = pieces(1765432109);
    EXPECT_EQ(pieces(1765432109), first);
    // A seed one higher must change at least one of the 50 pairs.
    EXPECT_NE(pieces(1765432110), first);
}

// r is the raw 15-bit draw the generator is made to give, [a, b] is the range, and expected is the
// exact float.
struct RangeCase {
    int r;
    float a, b;
    float expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "r " << c.r << " in [" << c.a << ", " << c.b << "]";
}

class RandomRangeTest : public RandomTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RandomRangeTest, GivesTheScaledDraw) {
    const RangeCase c = GetParam();
    // The seed is chosen so that the next draw is c.r, letting a case set the draw directly.
    seedRandom(seedGiving(c.r));
    // The comparison is exact. Each expected value is a + r * (1/32767) * (b - a) rounded to
    // float; for example, r 16384 in [1, 7] gives about 4.0001.
    EXPECT_EQ(randomRange(c.a, c.b), c.expected) << "r = " << c.r;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Draws, RandomRangeTest,
    testing::Values(
        RangeCase{0, 1.0f, 7.0f, 1.0f},
        // The largest draw reaches the top of the range exactly.
        RangeCase{32767, 1.0f, 7.0f, 7.0f},
        RangeCase{32767, 0.0f, 7.0f, 7.0f},
        // 32767 = 7 * 4681: these land exactly on whole numbers.
        RangeCase{4681, 0.0f, 7.0f, 1.0f},
        RangeCase{4681 * 3, 0.0f, 7.0f, 3.0f},
        RangeCase{4681 * 6, 0.0f, 7.0f, 6.0f},
        RangeCase{32766, 0.0f, 7.0f, static_cast<float>(32766 * (1.0 / 32767) * 7)},
        RangeCase{16384, 1.0f, 7.0f, static_cast<float>(1.0 + 16384 * (1.0 / 32767) * 6)}),
    [](const testing::TestParamInfo<RangeCase>& info) {
        // Test names must be unique and use only letters and digits, so the range is part of the
        // name: Draw32767From1To7 and Draw32767From0To7 differ only by it.
        return "Draw" + std::to_string(info.param.r) + "From" +
               std::to_string(static_cast<int>(info.param.a)) + "To" +
               std::to_string(static_cast<int>(info.param.b));
    });
// clang-format on

TEST_F(RandomTest, DrawsStayInRange) {
    seedRandom(12345);
    // ASSERT stops at the first value outside [1, 7] instead of reporting every later one.
    for (int i = 0; i < 100000; ++i) {
        const float v = randomRange(1.0f, 7.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 7.0f);
    }
}

// A spawn reads two raw draws, first for shape and then for colour. The cases fit shape = whole
// part of the draw scaled to [0, 7], capped at 6, and colour = whole part of the draw scaled to
// [1, 7].
struct SpawnDrawCase {
    int shapeDraw, colourDraw;
    int shape, colour;
};

void PrintTo(const SpawnDrawCase& c, std::ostream* os) {
    *os << "draws " << c.shapeDraw << ", " << c.colourDraw;
}

class SpawnDrawTest : public RandomTest, public testing::WithParamInterface<SpawnDrawCase> {};

TEST_P(SpawnDrawTest, ChoosesShapeAndColourFromTwoDraws) {
    const SpawnDrawCase c = GetParam();
    // The first draw is shapeDraw and the next must meet the predicate, so the seed fixes both
    // draws the spawn reads.
    seedRandom(seedGiving(c.shapeDraw, [&](int r) { return r == c.colourDraw; }));
    spawnPiece();
    EXPECT_EQ(game.piece.shape, c.shape);
    EXPECT_EQ(game.piece.colour, c.colour);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Spawns, SpawnDrawTest,
    testing::Values(
        SpawnDrawCase{0, 0, 0, 1},
        // The top draw gives 7: shape clamps it to 6, colour keeps 7.
        SpawnDrawCase{32767, 32767, 6, 7},
        SpawnDrawCase{32766, 32766, 6, 6},
        SpawnDrawCase{4681 * 6 - 1, 32767 / 6 * 5, 5, 5}),
    [](const testing::TestParamInfo<SpawnDrawCase>& info) {
        return "Draws" + std::to_string(info.param.shapeDraw) + "And" +
               std::to_string(info.param.colourDraw);
    });
// clang-format on

TEST_F(RandomTest, EveryShapeAndColourComesUp) {
    seedRandom(7);
    std::set<int> shapes, colours;
    for (int i = 0; i < 1000; ++i) {
        spawnPiece();
        shapes.insert(game.piece.shape);
        colours.insert(game.piece.colour);
    }
    // The sets must match exactly. Colour 7 needs the top draw 32767, since 32766 already gives 6,
    // and with seed 7 it must not come up in 1000 spawns.
    EXPECT_EQ(shapes, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(colours, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

} // namespace

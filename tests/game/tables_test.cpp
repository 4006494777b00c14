// The shape, probe and colour tables against the rules that define them.
#include "game/game.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Offsets = std::vector<std::pair<int, int>>;

Offsets entries(const ShapeTable& table, int shape, int rotation) {
    Offsets out;
    for (int cell = 0; cell < 4; ++cell) {
        const int i = shape * 32 + rotation * 8 + cell * 2;
        out.emplace_back(table[i], table[i + 1]);
    }
    return out;
}

std::set<std::pair<int, int>> asSet(const Offsets& o) {
    return {o.begin(), o.end()};
}

} // namespace

TEST(PieceTable, EveryRotationIsAQuarterTurnOfThePreviousAboutCellZero) {
    for (int shape = 0; shape < 7; ++shape) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " rotation " << rotation);
            const Offsets cells = entries(PieceTable, shape, rotation);
            EXPECT_EQ(cells[0], std::make_pair(0, 0));
            EXPECT_EQ(asSet(cells).size(), 4u) << "four distinct cells";
            std::set<std::pair<int, int>> turned;
            for (auto [dx, dy] : cells) {
                turned.insert({dy, -dx});
            }
            EXPECT_EQ(turned, asSet(entries(PieceTable, shape, (rotation + 1) % 4)));
        }
    }
}

TEST(PieceTable, RotationZeroOfEachShapeMatchesTheRules) {
    // Rotation 0 of each shape as listed in the design; the others follow by
    // the quarter-turn rule checked above.
    // clang-format off
    const Offsets expected[7] = {
        {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}},
        {{0, 0}, {0, -1}, {0, -2}, {0, -3}},
        {{0, 0}, {1, 0}, {0, -1}, {-1, -1}},
        {{0, 0}, {-1, 0}, {0, -1}, {1, -1}},
        {{0, 0}, {1, 0}, {-1, 0}, {0, -1}},
        {{0, 0}, {0, -1}, {1, -1}, {0, 1}},
        {{0, 0}, {0, 1}, {0, -1}, {-1, -1}},
    };
    // clang-format on
    for (int shape = 0; shape < 7; ++shape) {
        EXPECT_EQ(entries(PieceTable, shape, 0), expected[shape]) << "shape " << shape;
    }
    // Spot checks of table order in other rotations, which the renderer and
    // the wall clamp walk cell by cell.
    EXPECT_EQ(entries(PieceTable, 0, 2), (Offsets{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(entries(PieceTable, 4, 3), (Offsets{{0, 0}, {1, 0}, {0, -1}, {0, 1}}));
    EXPECT_EQ(entries(PieceTable, 6, 1), (Offsets{{0, 0}, {1, 0}, {-1, 0}, {-1, 1}}));
}

TEST(ProbeTable, ListsTheCellBelowTheLowestCellOfEveryOccupiedColumn) {
    for (int shape = 0; shape < 7; ++shape) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " rotation " << rotation);
            std::map<int, int> lowest; // column offset -> largest dy
            for (auto [dx, dy] : entries(PieceTable, shape, rotation)) {
                auto [it, inserted] = lowest.try_emplace(dx, dy);
                if (!inserted) {
                    it->second = std::max(it->second, dy);
                }
            }
            std::set<std::pair<int, int>> expected;
            for (auto [dx, dy] : lowest) {
                expected.insert({dx, dy + 1});
            }
            const Offsets probes = entries(ProbeTable, shape, rotation);
            // Repeats fill the four slots; only the set of probes matters.
            EXPECT_EQ(asSet(probes), expected);
            for (auto [dx, dy] : probes) {
                EXPECT_GE(dy, 0);
            }
        }
    }
}

TEST(ProbeTable, WorkedExamples) {
    EXPECT_EQ(asSet(entries(ProbeTable, 0, 0)), asSet({{-1, 1}, {0, 1}}));
    EXPECT_EQ(entries(ProbeTable, 1, 2), (Offsets{{0, 4}, {0, 4}, {0, 4}, {0, 4}}));
}

TEST(ColourTable, EntriesAndTheColourOfValueSeven) {
    // clang-format off
    const Rgb expected[7] = {
        {.r = 1, .g = 1, .b = 0},
        {.r = 1, .g = 0, .b = 1},
        {.r = 0, .g = 1, .b = 1},
        {.r = 1, .g = 0, .b = 0},
        {.r = 0, .g = 1, .b = 0},
        {.r = 0, .g = 0, .b = 1},
        {.r = 0.5f, .g = 0.25f, .b = 1},
    };
    // clang-format on
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(ColourTable[c].r, expected[c].r) << c;
        EXPECT_EQ(ColourTable[c].g, expected[c].g) << c;
        EXPECT_EQ(ColourTable[c].b, expected[c].b) << c;
        EXPECT_EQ(&cellColour(static_cast<std::uint8_t>(c)), &ColourTable[c]);
    }
    // Value 7 has no entry: it gets one fixed colour of its own, never a read
    // past the table.
    const Rgb& seven = cellColour(7);
    EXPECT_EQ(&seven, &kColourSeven);
    for (int c = 1; c < 7; ++c) {
        const bool same = seven.r == ColourTable[c].r && seven.g == ColourTable[c].g &&
                          seven.b == ColourTable[c].b;
        EXPECT_FALSE(same) << "colour 7 looks like colour " << c;
    }
}

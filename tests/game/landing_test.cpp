// Gravity steps, landing on the stack and on the bottom row, and the timing
// of the fall.
#include "tests/game/game_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

struct LandingCase {
    const char* name;
    int shape, rotation, column, row;
    float fall; // before the step; speed 0.05 is added
    int move, turn;
    std::vector<Cell> settled;
    bool landed;
    std::vector<Cell> expectCells; // where the piece settles, if it lands
    int expectRow;                 // the piece's row afterwards, if it does not
};

void PrintTo(const LandingCase& c, std::ostream* os) {
    *os << c.name;
}

class LandingTest : public GameTest, public testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, StepsOrSettles) {
    const LandingCase& c = GetParam();
    startGame();
    placePiece(c.shape, c.rotation, c.column, c.row, c.fall, 5);
    for (Cell s : c.settled) {
        fill({s});
    }
    const Board before = game.board;
    game.moveRequest = c.move;
    game.rotateRequest = c.turn;

    EXPECT_EQ(stepPiece(shown), c.landed);

    if (c.landed) {
        Board expected = before;
        for (Cell cell : c.expectCells) {
            expected[boardIndex(cell.column, cell.row)] = 5;
        }
        EXPECT_EQ(game.board, expected);
        EXPECT_EQ(game.score, 1);
        // A new piece is in flight.
        EXPECT_EQ(game.piece.row, 0);
        EXPECT_EQ(game.piece.column, 4);
        EXPECT_EQ(game.piece.fallAccumulator, 1.0f);
    } else {
        EXPECT_EQ(game.board, before);
        EXPECT_EQ(game.score, 0);
        EXPECT_EQ(game.piece.row, c.expectRow);
    }
}

// T (shape 4) rotation 0 at (c, r) covers (c-1..c+1, r) and (c, r-1); its
// probes are (c-1..c+1, r+1). A fall of -0.05 makes the step due this frame.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, LandingTest,
    testing::Values(
        // name, shape, rotation, column, row, fall, move, turn, settled cells; expected: landed,
        // the cells it settles in, the row it is on if it did not land
        LandingCase{"OnTheStack", 4, 0, 4, 10, -0.05f, 0, 0, {{4, 11}}, true, {{4, 10}, {5, 10}, {3, 10}, {4, 9}}, 0},
        LandingCase{"OnTheStackNotDueYet", 4, 0, 4, 10, -0.5f, 0, 0, {{4, 11}}, false, {}, 10},
        LandingCase{"NothingBelowStepsDown", 4, 0, 4, 10, -0.05f, 0, 0, {}, false, {}, 11},
        LandingCase{"OnTheBottomRow", 4, 0, 4, 21, -0.05f, 0, 0, {}, true, {{4, 21}, {5, 21}, {3, 21}, {4, 20}}, 0},
        LandingCase{"OnTheBottomRowNotDueYet", 4, 0, 4, 21, -0.5f, 0, 0, {}, false, {}, 21},
        // Its probe points at row 22, outside the board: the bottom-row test
        // alone lands the vertical bar.
        LandingCase{"VerticalBarOnTheBottom", 1, 2, 0, 18, -0.05f, 0, 0, {}, true, {{0, 18}, {0, 19}, {0, 20}, {0, 21}}, 0},
        // The frame's turn lifts the bar off row 21. The probe below row 21
        // counts as nothing, so the horizontal bar keeps falling.
        LandingCase{"TurnLiftsTheBarOffTheBottom", 1, 2, 0, 18, -0.05f, 0, 1, {}, false, {}, 19},
        // Found supported, then moved in the same frame: it settles in the new
        // column with nothing under it there.
        LandingCase{"MovedOffTheStackStillSettles", 4, 0, 4, 10, -0.05f, 1, 0, {{3, 11}}, true, {{5, 10}, {6, 10}, {4, 10}, {5, 9}}, 0},
        // Supported at (3, 11); the turn hangs a cell into (4, 11), free.
        LandingCase{"TurnedOnTheStackSettlesTurned", 4, 0, 4, 10, -0.05f, 0, 1, {{3, 11}}, true, {{4, 10}, {4, 11}, {4, 9}, {3, 10}}, 0},
        // Moved in a due frame to a place where the stack is right below: it
        // settles there instead of stepping down into the settled cell.
        LandingCase{"MovedOntoTheStackSettlesOnIt", 4, 0, 4, 10, -0.05f, 1, 0, {{6, 11}}, true, {{5, 10}, {6, 10}, {4, 10}, {5, 9}}, 0},
        // Cells above the top row are dropped when the piece settles.
        LandingCase{"AboveTheTopIsDropped", 1, 0, 4, 0, -0.05f, 0, 0, {{4, 1}}, true, {{4, 0}}, 0}),
    [](const testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(GameTest, RestingPieceKeepsMovingUntilTheStepIsDue) {
    startGame();
    game.speed = 0.25f;
    placePiece(4, 0, 4, 10, -1.0f); // due in the fourth frame
    fill({{3, 11}, {4, 11}, {5, 11}, {6, 11}, {7, 11}});
    for (int frame = 0; frame < 3; ++frame) {
        game.moveRequest = 1;
        EXPECT_FALSE(stepPiece(shown)) << "frame " << frame;
    }
    EXPECT_EQ(game.piece.column, 7);
    EXPECT_EQ(game.piece.row, 10);
    game.moveRequest = -1;
    EXPECT_TRUE(stepPiece(shown));
    for (int column : {5, 6, 7}) {
        EXPECT_EQ(at(column, 10), 3) << column;
    }
    EXPECT_EQ(at(6, 9), 3);
}

// The row after each frame of a new piece at speed 0.05, and where the fall
// accumulator is. Frames count from the spawn.
TEST_F(GameTest, FallTimingFromSpawn) {
    startGame();
    EXPECT_EQ(game.piece.fallAccumulator, 1.0f);
    stepPiece(shown);
    EXPECT_EQ(game.piece.row, 1);
    EXPECT_EQ(game.piece.fallAccumulator, (1.0f + 0.05f) - 1.0f);
    stepPiece(shown);
    EXPECT_EQ(game.piece.row, 2);
    const float afterSecond = ((1.0f + 0.05f) - 1.0f + 0.05f) - 1.0f;
    EXPECT_EQ(game.piece.fallAccumulator, afterSecond);
    EXPECT_NEAR(afterSecond, -0.9f, 1e-6f);

    // The third step comes 18 frames after the second, then every 20.
    std::vector<int> stepFrames;
    for (int frame = 3; frame <= 100; ++frame) {
        const int row = game.piece.row;
        stepPiece(shown);
        if (game.piece.row != row) {
            stepFrames.push_back(frame);
        }
    }
    EXPECT_EQ(stepFrames, (std::vector<int>{20, 40, 60, 80, 100}));
}

TEST_F(GameTest, FastDropStepsEveryOtherFrameAndReleaseRestoresTheSpeed) {
    startGame();
    placePiece(1, 1, 4, 2, -0.9f);
    game.fastDrop = true;
    std::vector<float> falls;
    for (int frame = 1; frame <= 8; ++frame) {
        stepPiece(shown);
        falls.push_back(game.piece.fallAccumulator);
    }
    // -0.4, then 0.1 steps to -0.9, and so on: a row every two frames.
    EXPECT_EQ(game.piece.row, 6);
    for (std::size_t i = 0; i < falls.size(); ++i) {
        EXPECT_NEAR(falls[i], i % 2 ? -0.9f : -0.4f, 1e-6f) << "frame " << i + 1;
    }

    game.fastDrop = false;
    stepPiece(shown);
    EXPECT_EQ(game.piece.fallAccumulator, falls.back() + kBaseSpeed);
}

TEST_F(GameTest, AtSpeedOnePointFiveStepsComeEveryThirteenOrFourteenFrames) {
    startGame();
    game.speed = kBaseSpeed * 1.5f;
    placePiece(1, 1, 4, 0, -1.0f);
    int last = 0;
    std::vector<int> gaps;
    for (int frame = 1; frame <= 400; ++frame) {
        const int row = game.piece.row;
        stepPiece(shown);
        if (game.piece.row != row) {
            gaps.push_back(frame - last);
            last = frame;
            game.piece.row = 0; // keep it away from the bottom
        }
    }
    ASSERT_GE(gaps.size(), 20u);
    for (int gap : gaps) {
        EXPECT_TRUE(gap == 13 || gap == 14) << gap;
    }
}

TEST_F(GameTest, PieceIsDrawnAtItsNewPlaceWithTheNewAccumulator) {
    startGame();
    placePiece(4, 0, 4, 10, -0.05f, 6);
    game.moveRequest = -1;
    stepPiece(shown);
    // Shown after the move, before the row step: at row 10, accumulator 0.
    ASSERT_EQ(shown.pieceCells, 4);
    const Cell expected[] = {{3, 10}, {4, 10}, {2, 10}, {3, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.piece[i].column, expected[i].column);
        EXPECT_EQ(shown.piece[i].row, expected[i].row);
        EXPECT_EQ(shown.piece[i].fallAccumulator, 0.0f);
        EXPECT_EQ(shown.piece[i].colour, 6);
    }
    EXPECT_EQ(game.piece.row, 11);
}

} // namespace

// Sideways moves, turns, the wall clamp and the fit test.
#include "tests/game/game_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

struct MoveCase {
    const char* name;
    int shape, rotation, column, row;
    int move, turn;
    std::vector<Cell> settled;
    int expectRotation, expectColumn;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveRotateTest : public GameTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRotateTest, TakesOrRefusesTheRequest) {
    const MoveCase& c = GetParam();
    placePiece(c.shape, c.rotation, c.column, c.row);
    for (Cell s : c.settled) {
        fill({s});
    }
    game.moveRequest = c.move;
    game.rotateRequest = c.turn;
    moveRotate();
    EXPECT_EQ(game.piece.rotation, c.expectRotation);
    EXPECT_EQ(game.piece.column, c.expectColumn);
    EXPECT_EQ(game.piece.row, c.row) << "a move never changes the row";
}

// Shapes: 0 square, 1 bar, 4 T. T rotation 0 covers columns c-1..c+1.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRotateTest,
    testing::Values(
        // name, shape, rotation, column, row, move, turn, settled cells; expected rotation, column
        MoveCase{"LeftInTheOpen", 4, 0, 4, 10, -1, 0, {}, 0, 3},
        MoveCase{"RightInTheOpen", 4, 0, 4, 10, 1, 0, {}, 0, 5},
        MoveCase{"TurnInTheOpen", 4, 0, 4, 10, 0, 1, {}, 1, 4},
        MoveCase{"TurnWrapsToRotationZero", 4, 3, 4, 10, 0, 1, {}, 0, 4},
        MoveCase{"MoveAndTurnTogether", 4, 0, 4, 10, 1, 1, {}, 1, 5},
        // Moving into a wall is clamped back: the piece stays put.
        MoveCase{"LeftIntoTheWall", 4, 0, 1, 10, -1, 0, {}, 0, 1},
        MoveCase{"RightIntoTheWall", 4, 0, 8, 10, 1, 0, {}, 0, 8},
        // A turn next to a wall pushes the piece away from it, here by two.
        MoveCase{"BarTurnAtLeftWall", 1, 0, 1, 10, 0, 1, {}, 1, 3},
        MoveCase{"BarTurnAtRightWall", 1, 2, 8, 10, 0, 1, {}, 3, 6},
        MoveCase{"BarTurnAndMoveAtLeftWall", 1, 0, 0, 10, -1, 1, {}, 1, 3},
        // The square turns about a corner cell and shifts with it.
        MoveCase{"SquareTurnAtLeftWall", 0, 3, 0, 10, 0, 1, {}, 0, 1},
        MoveCase{"MoveBlockedBySettledCell", 4, 0, 4, 10, 1, 0, {{6, 10}}, 0, 4},
        MoveCase{"TurnBlockedBySettledCell", 4, 0, 4, 10, 0, 1, {{4, 11}}, 0, 4},
        // Bar rotation 1 -> 2 hangs three cells below the pivot: past row 21.
        MoveCase{"TurnBelowTheBottomRefused", 1, 1, 5, 21, 0, 1, {}, 1, 5},
        MoveCase{"TurnIntoBottomRowAllowed", 1, 1, 5, 18, 0, 1, {}, 2, 5},
        // Cells above the top row always fit.
        MoveCase{"CellsAboveTheTopFit", 1, 3, 5, 0, 0, 1, {}, 0, 5},
        MoveCase{"VerticalBarAboveTheTopMoves", 1, 0, 5, 1, -1, 0, {}, 0, 4},
        // Move alone (to column 3) and turn alone (at column 4) both fit, but
        // the turned piece at column 3 covers (3, 11): both are refused.
        MoveCase{"CombinedMoveAndTurnRefusedWhole", 4, 0, 4, 10, -1, 1, {{3, 11}}, 0, 4},
        MoveCase{"MoveAloneFitsThere", 4, 0, 4, 10, -1, 0, {{3, 11}}, 0, 3},
        MoveCase{"TurnAloneFitsThere", 4, 0, 4, 10, 0, 1, {{3, 11}}, 1, 4}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(GameTest, SettledCellsAtNegativeRowsAreNeverRead) {
    // A vertical bar at row 0 sticks three cells above the well. In the byte
    // order, (5, -1..-3) would alias (4, 21..19): fill those, so a fit test
    // that read negative rows would refuse the move.
    placePiece(1, 0, 4, 0);
    fill({{4, 21}, {4, 20}, {4, 19}});
    game.moveRequest = 1;
    moveRotate();
    EXPECT_EQ(game.piece.column, 5);
}

TEST_F(GameTest, KeysBecomeRequestsOnlyWhilePlaying) {
    startGame();
    KeyState[kVkLeft] = 1;
    KeyState[kVkRight] = 1;
    KeyState[kVkUp] = 1;
    KeyState[kVkDown] = 1;
    handleInput();
    EXPECT_EQ(game.moveRequest, 1) << "right wins over left";
    EXPECT_EQ(game.rotateRequest, 1);
    EXPECT_TRUE(game.fastDrop);
    EXPECT_EQ(KeyState[kVkLeft], 0);
    EXPECT_EQ(KeyState[kVkRight], 0);
    EXPECT_EQ(KeyState[kVkUp], 0);
    EXPECT_EQ(KeyState[kVkDown], 1) << "down is held, not consumed";

    KeyState[kVkDown] = 0;
    handleInput();
    EXPECT_FALSE(game.fastDrop);
    EXPECT_EQ(game.moveRequest, 1) << "requests wait for the next step";

    // In the attract state the arrows are not even looked at.
    game.playing = false;
    game.moveRequest = 0;
    KeyState[kVkLeft] = 1;
    handleInput();
    EXPECT_EQ(game.moveRequest, 0);
    EXPECT_EQ(KeyState[kVkLeft], 1);
}

TEST_F(GameTest, HeldUpTurnsOnceAndHeldLeftMovesOnce) {
    startGame();
    placePiece(4, 0, 4, 10);
    KeyState[kVkUp] = 1; // one key-down message, however long it is held
    KeyState[kVkLeft] = 1;
    frame(); // input read last: requests set
    frame(); // applied
    frame();
    EXPECT_EQ(game.piece.rotation, 1);
    EXPECT_EQ(game.piece.column, 3);
}

TEST_F(GameTest, RequestsAreDroppedAfterTheStep) {
    startGame();
    placePiece(4, 0, 8, 10);
    fill({{9, 11}}); // the turned piece at column 9 would cover it: refused
    game.moveRequest = 1;
    game.rotateRequest = 1;
    stepPiece(shown);
    EXPECT_EQ(game.moveRequest, 0);
    EXPECT_EQ(game.rotateRequest, 0);
    EXPECT_EQ(game.piece.column, 8);
    EXPECT_EQ(game.piece.rotation, 0);
    game.board.fill(0); // a refused request is gone, not retried
    stepPiece(shown);
    EXPECT_EQ(game.piece.column, 8);
    EXPECT_EQ(game.piece.rotation, 0);
}

} // namespace

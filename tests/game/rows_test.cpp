// Full rows: the search, the score and speed it brings, closing up, and how
// several rows go one per frame.
#include "tests/game/game_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST_F(GameTest, FindFullRowClearsTheLowestFullRowOnly) {
    startGame();
    fillRow(3);
    fillRow(12);
    fillRow(20, {4});
    // Rows 3 and 12 are full and row 20 lacks column 4. Single cells sit at (0, 11) and (9, 13),
    // either side of row 12.
    fill({{0, 11}, {9, 13}});
    findFullRow();
    // Row 21 is the bottom, so the lowest full row is 12. Only it is cleared and left pending, for
    // +10.
    EXPECT_EQ(game.pendingRow, 12);
    EXPECT_EQ(game.score, 10);
    for (int column = 0; column < kColumns; ++column) {
        EXPECT_EQ(at(column, 12), 0) << column;
    }
    EXPECT_TRUE(rowFull(3)) << "the higher full row waits for the next search";
    // 10 cells in row 3, 9 in row 20 and the 2 single cells. Row 12 is emptied but not closed up,
    // so its neighbours stay put.
    EXPECT_EQ(filledCells(), 10 + 9 + 2);
}

TEST_F(GameTest, FindFullRowWithoutAFullRowChangesNothing) {
    startGame();
    // Row 21 lacks only column 9, so no row is full.
    fillRow(21, {9});
    game.score = 500;
    game.speed = 0.3f;
    const Board before = game.board;
    findFullRow();
    EXPECT_EQ(game.board, before);
    EXPECT_EQ(game.pendingRow, -1);
    EXPECT_EQ(game.score, 500);
    EXPECT_EQ(game.speed, 0.3f);
}

struct SpeedCase {
    int scoreBefore;
    // kUnchanged is -1, a speed the table never gives.
    float expectSpeed; // kUnchanged: the speed stays as it was
};
constexpr float kUnchanged = -1.0f;

void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << "score " << c.scoreBefore << " + 10";
}

class SpeedTableTest : public GameTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTableTest, SpeedFollowsTheScoreAfterTheRow) {
    const SpeedCase c = GetParam();
    startGame();
    game.score = c.scoreBefore;
    // No threshold gives 0.125, so an untouched speed is visible.
    game.speed = 0.125f; // a value no line of the table gives
    fillRow(21);
    findFullRow();
    EXPECT_EQ(game.score, c.scoreBefore + 10);
    // The row adds 10, and the speed follows the score after it. 191 + 10 = 201 passes 200 and
    // gives 1.5 times the base, while 190 + 10 = 200 keeps the old speed. Below 200 the speed is
    // not reset.
    EXPECT_EQ(game.speed, c.expectSpeed == kUnchanged ? 0.125f : c.expectSpeed)
        << "score " << game.score;
}

// Thresholds are strict: exactly 400 still gives the 200 line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SpeedTableTest,
    testing::Values(
        SpeedCase{.scoreBefore = 0, .expectSpeed = kUnchanged},
        SpeedCase{.scoreBefore = 190, .expectSpeed = kUnchanged},
        SpeedCase{.scoreBefore = 191, .expectSpeed = kBaseSpeed * 1.5f},
        SpeedCase{.scoreBefore = 390, .expectSpeed = kBaseSpeed * 1.5f},
        SpeedCase{.scoreBefore = 391, .expectSpeed = kBaseSpeed * 2.0f},
        SpeedCase{.scoreBefore = 591, .expectSpeed = kBaseSpeed * 3.0f},
        SpeedCase{.scoreBefore = 791, .expectSpeed = kBaseSpeed * 4.0f},
        SpeedCase{.scoreBefore = 991, .expectSpeed = kBaseSpeed * 5.0f},
        SpeedCase{.scoreBefore = 1191, .expectSpeed = kBaseSpeed * 6.0f},
        SpeedCase{.scoreBefore = 1391, .expectSpeed = kBaseSpeed * 7.0f},
        SpeedCase{.scoreBefore = 1591, .expectSpeed = kBaseSpeed * 8.0f},
        SpeedCase{.scoreBefore = 1791, .expectSpeed = kBaseSpeed * 9.0f},
        SpeedCase{.scoreBefore = 1990, .expectSpeed = kBaseSpeed * 9.0f},
        SpeedCase{.scoreBefore = 1991, .expectSpeed = kBaseSpeed * 10.0f},
        SpeedCase{.scoreBefore = 100000, .expectSpeed = kBaseSpeed * 10.0f}));
// clang-format on

TEST(SpeedValues, AreTheFloatBaseTimesTheFactor) {
    // The products as 32-bit floats, which differ from the nearest floats of
    // the decimal values in the last place for some factors.
    EXPECT_EQ(kBaseSpeed, 0.0500000007f);
    EXPECT_EQ(kBaseSpeed * 1.5f, 0.075000003f);
    EXPECT_EQ(kBaseSpeed * 3.0f, 0.150000006f);
    // The factor 10 gives 0.5 exactly.
    EXPECT_EQ(kBaseSpeed * 10.0f, 0.5f);
}

TEST_F(GameTest, LandingPointCrossingAThresholdDoesNotRaiseTheSpeed) {
    startGame();
    game.score = 200;
    // The accumulator is below zero at row 21, so this step lands the piece for +1.
    placePiece(4, 0, 4, 21, -0.05f);
    EXPECT_TRUE(stepPiece(shown));
    EXPECT_EQ(game.score, 201);
    // 201 passes the 200 threshold, but the speed changes only when a full row is found, so
    // landing alone keeps the base speed.
    EXPECT_EQ(game.speed, kBaseSpeed);
}

TEST_F(GameTest, CollapseRowMovesTheRowsAboveDownOne) {
    startGame();
    fill({{0, 0}}, 2);
    fill({{3, 4}, {9, 6}}, 4);
    fill({{5, 8}, {5, 9}}, 6); // below the cleared row: stays
    // Row 7 counts as cleared. Rows 0..6 each move down one, and rows 8 and 9 stay.
    game.pendingRow = 7;
    collapseRow();
    EXPECT_EQ(game.pendingRow, -1);
    Board expected{};
    expected[boardIndex(0, 1)] = 2;
    expected[boardIndex(3, 5)] = 4;
    expected[boardIndex(9, 7)] = 4;
    expected[boardIndex(5, 8)] = 6;
    expected[boardIndex(5, 9)] = 6;
    // (0, 0) moves to (0, 1), (3, 4) to (3, 5) and (9, 6) to (9, 7), and row 0 ends empty.
    EXPECT_EQ(game.board, expected);
}

TEST_F(GameTest, ClearedTopRowIsJustEmptied) {
    startGame();
    fill({{2, 1}, {7, 5}});
    const Board before = game.board;
    // Row 0 has nothing above it, so nothing moves and rows 1 and 5 are untouched.
    game.pendingRow = 0;
    collapseRow();
    EXPECT_EQ(game.board, before);
    EXPECT_EQ(game.pendingRow, -1);
}

// Rows 18..21 full but for column 0, two marker cells above; a vertical bar
// drops into column 0 and completes all four.
class FourRowsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        for (int row = 18; row <= 21; ++row) {
            // Column 0 stays open in rows 18..21, coloured 2..5 by row - 16. The markers at (5,
            // 17) and (2, 16) show each row closing.
            fillRow(row, {0}, static_cast<std::uint8_t>(row - 16));
        }
        fill({{5, 17}}, 7);
        fill({{2, 16}}, 1);
        placePiece(1, 0, 0, 21, -0.05f, 3); // cells (0, 18..21), due now
    }
};

TEST_F(FourRowsTest, RowsVanishOnePerFrameLowestFirst) {
    struct Expect {
        int score;
        int pending;
        // The landing frame gives +1 and clears row 21, making 11. Each later frame closes the
        // pending row, moving everything above down one, and the search then clears the next full
        // row, again row 21, for +10. The fifth frame finds none, so 1 + 4 * 10 = 41.
        int markerRow; // where the (5, 17) marker is after the frame
    };
    // Landing frame: +1 and the lowest row cleared; then one row closes up per
    // frame, and the search clears the next.
    // clang-format off
    const Expect frames[] = {
        {.score = 11, .pending = 21, .markerRow = 17},
        {.score = 21, .pending = 21, .markerRow = 18},
        {.score = 31, .pending = 21, .markerRow = 19},
        {.score = 41, .pending = 21, .markerRow = 20},
        {.score = 41, .pending = -1, .markerRow = 21},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i + 1);
        // The drawer is cleared each frame so its lists hold only this frame's calls.
        drawer.clear();
        frame();
        EXPECT_EQ(game.score, frames[i].score);
        EXPECT_EQ(game.pendingRow, frames[i].pending);
        EXPECT_EQ(at(5, frames[i].markerRow), 7);
        // One score panel per frame, showing the score after that frame's search.
        EXPECT_EQ(drawer.scoresDrawn, std::vector<std::int32_t>{frames[i].score})
            << "the panel shows the score after the frame's step";
        if (i > 0) {
            EXPECT_TRUE(drawer.cells.empty()) << "the new piece is not drawn while rows close";
            EXPECT_EQ(game.piece.row, 0) << "nor does it move";
            EXPECT_EQ(game.piece.fallAccumulator, 1.0f);
        }
    }
    Board expected{};
    expected[boardIndex(5, 21)] = 7;
    expected[boardIndex(2, 20)] = 1;
    // Only the markers remain, each four rows lower: (5, 17) at row 21 and (2, 16) at row 20.
    EXPECT_EQ(game.board, expected);
    EXPECT_TRUE(game.playing);

    // The next frame the new piece steps again.
    frame();
    // With no row pending, the piece steps from row 0 to 1 and its four cells are drawn.
    EXPECT_EQ(game.piece.row, 1);
    EXPECT_EQ(drawer.cells.size(), 4u);
}

TEST_F(FourRowsTest, CompletedRowsAreDrawnFullInTheLandingFrame) {
    frame();
    // The board handed over in the landing frame still has rows 18..21 full, the bar's column
    // included.
    ASSERT_EQ(drawer.boardsDrawn.size(), 1u);
    const Board& drawn = drawer.boardsDrawn[0];
    for (int row = 18; row <= 21; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            EXPECT_NE(drawn[boardIndex(column, row)], 0) << column << "," << row;
        }
    }
    // The search runs after drawing and clears row 21.
    EXPECT_FALSE(rowFull(21)) << "cleared after drawing";
}

TEST_F(FourRowsTest, InputDuringClosingFramesWaitsForTheNextStep) {
    frame(); // landing
    // The key is held from the first closing frame on.
    KeyState[kVkLeft] = 1;
    frame(); // closing: the request is set, not applied
    // -1 records a left request, but the piece does not move while rows close.
    EXPECT_EQ(game.moveRequest, -1);
    const int column = game.piece.column;
    frame();
    frame();
    frame(); // last closing frame
    EXPECT_EQ(game.piece.column, column);
    // In the sixth frame nothing is pending, so the piece steps and applies the request, which
    // goes back to 0.
    frame(); // steps and moves
    EXPECT_EQ(game.piece.column, column - 1);
    EXPECT_EQ(game.moveRequest, 0);
}

struct DrawOrderCase {
    const char* name;
    bool playing;
    // pendingRow -1 means no row is closing, and calls is the exact order expected.
    int pendingRow;
    std::vector<std::string> calls;
};

void PrintTo(const DrawOrderCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawOrderTest : public GameTest, public testing::WithParamInterface<DrawOrderCase> {};

TEST_P(DrawOrderTest, FrameDrawsInOrder) {
    const DrawOrderCase& c = GetParam();
    startGame();
    game.playing = c.playing;
    game.pendingRow = static_cast<std::int16_t>(c.pendingRow);
    frame();
    // Playing draws the four piece cells before the well and board. Closing draws no piece.
    // Attract puts its screen between board and score. In each case the score panel comes last.
    EXPECT_EQ(drawer.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DrawOrderTest,
    testing::Values(DrawOrderCase{.name = "Playing",
                                  .playing = true,
                                  .pendingRow = -1,
                                  .calls = {"piece", "piece", "piece", "piece", "well", "board",
                                            "score"}},
                    DrawOrderCase{.name = "ClosingARow",
                                  .playing = true,
                                  .pendingRow = 21,
                                  .calls = {"well", "board", "score"}},
                    DrawOrderCase{.name = "Attract",
                                  .playing = false,
                                  .pendingRow = -1,
                                  .calls = {"well", "board", "attract", "score"}}),
    [](const testing::TestParamInfo<DrawOrderCase>& info) { return std::string(info.param.name); });

} // namespace

// Starting, ending and resetting games: the attract state, F1 and Escape, the
// spawn test and game over.
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <vector>

namespace {

TEST_F(GameTest, ProgramStartIsAllZero) {
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(game.pendingRow, 0);
    EXPECT_EQ(game.speed, 0.0f);
    EXPECT_EQ(game.piece.fallAccumulator, 0.0f);
    EXPECT_EQ(filledCells(), 0);
    EXPECT_EQ(randomState(), 1u);
    for (std::uint8_t key : KeyState) {
        EXPECT_EQ(key, 0);
    }
}

TEST_F(GameTest, ResetGameStartsCleanButKeepsTheTurnRequest) {
    seedRandom(99);
    fillRow(21);
    game.score = 777;
    game.speed = 0.3f;
    game.pendingRow = 21;
    game.fastDrop = true;
    game.moveRequest = -1;
    game.rotateRequest = 1;
    placePiece(2, 3, 7, 15, -0.3f);
    resetGame();
    EXPECT_EQ(filledCells(), 0);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.speed, kBaseSpeed);
    EXPECT_EQ(game.pendingRow, -1);
    EXPECT_FALSE(game.fastDrop);
    EXPECT_EQ(game.moveRequest, 0);
    EXPECT_EQ(game.rotateRequest, 1);
    EXPECT_EQ(game.piece.rotation, 0);
    EXPECT_EQ(game.piece.row, 0);
    EXPECT_EQ(game.piece.column, 4);
    EXPECT_EQ(game.piece.fallAccumulator, 1.0f);
    EXPECT_FALSE(game.playing) << "reset alone does not start a game";
}

TEST_F(GameTest, AttractFrameMovesNothingAndReadsOnlyF1) {
    seedRandom(5);
    resetGame();
    fill({{3, 21}});
    KeyState[kVkLeft] = 1;
    KeyState[kVkUp] = 1;
    KeyState[kVkDown] = 1;
    KeyState[kVkEscape] = 1;
    const GameState before = game;
    for (int i = 0; i < 50; ++i) {
        frame();
    }
    EXPECT_EQ(game.board, before.board);
    EXPECT_EQ(game.piece.row, before.piece.row);
    EXPECT_EQ(game.piece.fallAccumulator, before.piece.fallAccumulator);
    EXPECT_EQ(game.moveRequest, 0);
    EXPECT_EQ(game.rotateRequest, 0);
    EXPECT_FALSE(game.fastDrop);
    EXPECT_EQ(KeyState[kVkLeft], 1) << "arrows are not consumed in the attract state";
    EXPECT_EQ(KeyState[kVkUp], 1);
}

TEST_F(GameTest, F1StartsAGameAtTheEndOfTheFrame) {
    seedRandom(5);
    resetGame();
    fill({{3, 21}});
    KeyState[kVkF1] = 1;
    frame();
    EXPECT_TRUE(game.playing);
    EXPECT_EQ(filledCells(), 0) << "the old board is discarded";
    EXPECT_EQ(KeyState[kVkF1], 1) << "F1 is not consumed";
    EXPECT_EQ(drawer.calls.back(), "score");
    EXPECT_EQ(std::count(drawer.calls.begin(), drawer.calls.end(), "attract"), 1);
    // The first playing frame is the next one.
    drawer.clear();
    frame();
    EXPECT_EQ(game.piece.row, 1);
    EXPECT_EQ(std::count(drawer.calls.begin(), drawer.calls.end(), "piece"), 4);
}

TEST_F(GameTest, EscapeEndsTheGameAndKeepsItsState) {
    startGame();
    frame();
    frame();
    KeyState[kVkEscape] = 1;
    frame();
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(KeyState[kVkEscape], 1) << "Escape is not consumed";
    const int row = game.piece.row;
    frame();
    EXPECT_EQ(game.piece.row, row);
    EXPECT_EQ(drawer.calls,
              (std::vector<std::string>{
                  "piece", "piece", "piece", "piece", "well",  "board",   "score", "piece", "piece",
                  "piece", "piece", "well",  "board", "score", "piece",   "piece", "piece", "piece",
                  "well",  "board", "score", "well",  "board", "attract", "score"}));
}

TEST_F(GameTest, HeldEscapeEndsANewGameAfterItsFirstFrame) {
    seedRandom(3);
    resetGame();
    KeyState[kVkEscape] = 1;
    KeyState[kVkF1] = 1;
    frame(); // attract: F1 starts
    EXPECT_TRUE(game.playing);
    frame(); // one playing frame, then Escape ends it
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(game.piece.row, 1);
    frame(); // F1 still held: the next game starts
    EXPECT_TRUE(game.playing);
    EXPECT_EQ(game.piece.row, 0);
}

TEST_F(GameTest, TurnRequestedAsTheGameEndsTurnsTheFirstPieceOfTheNext) {
    startGame(11);
    KeyState[kVkUp] = 1;
    KeyState[kVkEscape] = 1;
    frame();
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(game.rotateRequest, 1);
    KeyState[kVkEscape] = 0;
    KeyState[kVkF1] = 1;
    frame();
    EXPECT_TRUE(game.playing);
    EXPECT_EQ(game.rotateRequest, 1) << "survives the reset";
    KeyState[kVkF1] = 0;
    frame();
    EXPECT_EQ(game.piece.rotation, 1);
    EXPECT_EQ(game.rotateRequest, 0);
}

TEST_F(GameTest, SpawnOnAnEmptyBoardNeverEndsTheGame) {
    for (int shape = 0; shape < 7; ++shape) {
        seedRandom(seedGiving(drawForShape(shape)));
        game.playing = true;
        game.board.fill(0);
        spawnPiece();
        EXPECT_EQ(game.piece.shape, shape);
        EXPECT_TRUE(game.playing) << "shape " << shape;
    }
}

// For each shape: a board with every cell of rows 0..1 filled except those
// the new piece covers keeps the game going; filling one covered cell ends it.
TEST_F(GameTest, SpawnEndsTheGameOnlyWhenACellInsideTheWellOverlaps) {
    for (int shape = 0; shape < 7; ++shape) {
        SCOPED_TRACE(testing::Message() << "shape " << shape);
        std::vector<Cell> inside;
        for (int cell = 0; cell < 4; ++cell) {
            const int dx = PieceTable[shape * 32 + cell * 2];
            const int dy = PieceTable[shape * 32 + cell * 2 + 1];
            if (dy >= 0) {
                inside.push_back({4 + dx, dy});
            }
        }
        ASSERT_FALSE(inside.empty());

        game.board.fill(0);
        fillRow(0);
        fillRow(1);
        for (Cell c : inside) {
            game.board[boardIndex(c.column, c.row)] = 0;
        }
        seedRandom(seedGiving(drawForShape(shape)));
        game.playing = true;
        spawnPiece();
        EXPECT_TRUE(game.playing) << "cells above the top are never tested";

        for (Cell c : inside) {
            game.board[boardIndex(c.column, c.row)] = 2;
            seedRandom(seedGiving(drawForShape(shape)));
            game.playing = true;
            spawnPiece();
            EXPECT_FALSE(game.playing) << "overlap at " << c.column << "," << c.row;
            // The piece is set up all the same.
            EXPECT_EQ(game.piece.shape, shape);
            EXPECT_EQ(game.piece.row, 0);
            EXPECT_EQ(game.piece.column, 4);
            EXPECT_EQ(game.piece.fallAccumulator, 1.0f);
            game.board[boardIndex(c.column, c.row)] = 0;
        }
    }
}

TEST_F(GameTest, GameOverFrameStillClearsTheRowButDoesNotCloseItUp) {
    // Row 21 lacks column 4; the landing T fills it. Every shape covers (4, 0)
    // when it spawns, so the filled cell there ends the game.
    startGame();
    fillRow(21, {4});
    fill({{4, 0}}, 6);
    placePiece(4, 2, 4, 20, -0.05f); // rotation 2: (4,20), (4,21), (3,20), (5,20)
    frame();
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(game.score, 11);
    EXPECT_EQ(game.pendingRow, 21);
    EXPECT_FALSE(rowFull(21));
    const Board ended = game.board;

    frame(); // attract: nothing closes up
    EXPECT_EQ(game.board, ended);
    EXPECT_EQ(game.pendingRow, 21);

    KeyState[kVkF1] = 1;
    frame();
    EXPECT_EQ(game.pendingRow, -1) << "the new game discards the pending row";
    EXPECT_EQ(filledCells(), 0);
}

TEST_F(GameTest, PieceFillingRowsNearTheTopCanEndTheGame) {
    // A vertical bar in column 4, rows 0..3, completes rows 0 and 1 and rests
    // on (4, 4). The spawn test runs before the completed rows are removed, and
    // the bar's own cell at (4, 0) ends the game.
    startGame();
    fillRow(0, {4});
    fillRow(1, {4});
    fillRow(2, {0, 4});
    fillRow(3, {0, 4});
    for (int row = 4; row < kRows; ++row) {
        fillRow(row, {0}); // never full: nothing else to clear
    }
    placePiece(1, 2, 4, 0, -0.05f);
    frame();
    EXPECT_FALSE(game.playing);
    EXPECT_EQ(game.score, 11);
    EXPECT_EQ(game.pendingRow, 1);
}

} // namespace

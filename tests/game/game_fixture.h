// Shared set-up for the game core tests: a fresh program state, a recording
// drawer, and helpers to lay out boards and pieces.
#pragma once

#include "game/frame_drawer.h"
#include "game/game.h"
#include "tests/game/recording_drawer.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

struct Cell {
    int column, row;
};

// A seed after which randomInt() returns `first` and then, if given, a value
// for which `second` returns true. Found by searching the generator states
// that produce `first`.
template <typename Accept>
std::int32_t seedGiving(int first, Accept second) {
    constexpr std::uint32_t kMul = 214013u, kAdd = 2531011u;
    // Inverse of kMul modulo 2^32 (Newton's iteration doubles the good bits).
    std::uint32_t inverse = kMul;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - kMul * inverse;
    }
    for (std::uint32_t free = 0; free < (1u << 17); ++free) {
        // Bit 31 and bits 0..15 of the state after the first draw are free.
        const std::uint32_t after =
            (static_cast<std::uint32_t>(first) << 16) | ((free >> 16) << 31) | (free & 0xFFFFu);
        const std::uint32_t next = after * kMul + kAdd;
        if (second(static_cast<int>((next >> 16) & 0x7FFF))) {
            return static_cast<std::int32_t>((after - kAdd) * inverse);
        }
    }
    ADD_FAILURE() << "no generator state gives " << first << " followed by an accepted value";
    return 0;
}

inline std::int32_t seedGiving(int first) {
    return seedGiving(first, [](int) { return true; });
}

// The randomInt() value that makes spawnPiece choose `shape` (0..6).
inline int drawForShape(int shape) {
    return shape * 4681 + 100;
}

class GameTest : public ::testing::Test {
  protected:
    RecordingDrawer drawer;
    FramePicture shown; // what the last frame (or stepPiece) showed

    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }

    // One frame of the rules, then what it showed drawn into `drawer`.
    void frame() {
        gameFrame(shown);
        drawFramePicture(shown, drawer);
    }

    // A running game on an empty board, as right after F1.
    void startGame(std::int32_t seed = 1) {
        seedRandom(seed);
        resetGame();
        game.playing = true;
    }

    // Puts the falling piece where a test wants it. fallAccumulator -0.5 is
    // half a row from the next step.
    void placePiece(int shape, int rotation, int column, int row, float fall = -0.5f,
                    std::uint8_t colour = 3) {
        game.piece.shape = static_cast<std::int16_t>(shape);
        game.piece.rotation = rotation;
        game.piece.column = column;
        game.piece.row = row;
        game.piece.fallAccumulator = fall;
        game.piece.colour = colour;
    }

    static void fill(std::initializer_list<Cell> cells, std::uint8_t colour = 1) {
        for (Cell c : cells) {
            game.board[boardIndex(c.column, c.row)] = colour;
        }
    }

    // Fills row `row` in every column except those listed.
    static void fillRow(int row, std::initializer_list<int> except = {}, std::uint8_t colour = 1) {
        for (int column = 0; column < kColumns; ++column) {
            bool skip = false;
            for (int e : except) {
                skip = skip || e == column;
            }
            if (!skip) {
                game.board[boardIndex(column, row)] = colour;
            }
        }
    }

    static std::uint8_t at(int column, int row) { return game.board[boardIndex(column, row)]; }

    static bool rowFull(int row) {
        for (int column = 0; column < kColumns; ++column) {
            if (at(column, row) == 0) {
                return false;
            }
        }
        return true;
    }

    static int filledCells() {
        int count = 0;
        for (std::uint8_t b : game.board) {
            count += b != 0;
        }
        return count;
    }
};

// The trace line: its numbers as printf's %.9g prints them, its keys in
// order and the board in byte order.
#include "game/frame_line.h"
#include "game/game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each value goes into speed and its negation into fallAccumulator, so one line checks both
// fields. The cases include negative zero, tiny and huge magnitudes, and floats whose double
// widening needs all nine digits. The expected fragment is built by snprintf with %.9g on the same
// widened doubles, and it only has to appear somewhere in the line.
TEST(FrameLine, FloatsPrintAsPercentNineG) {
    resetProgramState();
    const float values[] = {1.0f,         0.05f,   -0.9f,  0.0499999523f, -0.0f,
                            0.075000003f, 1e-10f,  -1e20f, 0.5f,          123456.789f,
                            -0.99999994f, 2.5e-5f, 0.1f,   3.0e38f};
    for (float v : values) {
        game.speed = v;
        game.piece.fallAccumulator = -v;
        char line[kMaxFrameLine];
        // formatFrameLine returns the length it wrote, so the string is cut from the buffer by
        // that length and no terminator is needed.
        const std::string text(line, formatFrameLine(1, line));
        char expected[96];
        std::snprintf(expected, sizeof expected, "\"speed\":%.9g,\"fall\":%.9g,",
                      static_cast<double>(v), static_cast<double>(-v));
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
    resetProgramState();
}

TEST(FrameLine, LineHasTheKeysInOrderAndTheBoardInByteOrder) {
    resetProgramState();
    game.playing = true;
    game.score = -5;
    game.speed = 0.5f;
    // Read against the expected text, the braces fill fall, column, row, colour, shape and
    // rotation in that order.
    game.piece = {-0.25f, 7, 21, 6, 5, 3};
    game.pendingRow = 13;
    game.fastDrop = true;
    game.moveRequest = -1;
    game.rotateRequest = 1;
    game.board[boardIndex(0, 1)] = 7;
    game.board[boardIndex(9, 21)] = 2;
    char line[kMaxFrameLine];
    const std::string text(line, formatFrameLine(42, line));
    // The expected text puts (0, 1) at byte 1 and (9, 21) at byte 219. So the board runs down each
    // column of 22 rows, one digit per cell.
    std::string board(220, '0');
    board[1] = '7';
    board[219] = '2';
    // The whole line must match exactly: the fixed key order, booleans as 1, and a trailing
    // newline.
    EXPECT_EQ(text, "{\"frame\":42,\"playing\":1,\"score\":-5,\"speed\":0.5,\"fall\":-0.25,"
                    "\"row\":21,\"column\":7,\"rotation\":3,\"shape\":5,\"colour\":6,"
                    "\"pending\":13,\"fastDrop\":1,\"move\":-1,\"rotate\":1,\"board\":\"" +
                        board + "\"}\n");
    resetProgramState();
}

} // namespace

// The simulator's parts in process: key scripts, when their events apply, and
// the number format of the trace line.
#include "game/game.h"
#include "tools/sim/sim.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the simulator for `frames` frames with the given key events and reads its trace back from a
// temporary file, one string per line with the newline kept. Each fgets call takes one whole line
// only while the line fits in kMaxFrameLine bytes.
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

// Matches the exact text formatFrameLine writes, with no spaces and a flag printed as 1, so a line
// with "playing":0 does not match.
bool playingIn(const std::string& line) {
    return line.find("\"playing\":1") != std::string::npos;
}

// Line i holds frame i + 1, so lines[1] is frame 2 and lines[2] is frame 3.
TEST(SimKeys, EventsApplyBeforeTheirFrameInFileOrder) {
    // F1 down before frame 3: frame 3's input starts the game.
    auto lines = runLines(4, {{3, kVkF1, true}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(playingIn(lines[1]));
    EXPECT_TRUE(playingIn(lines[2]));

    // Down then up in the same frame leaves the key up.
    lines = runLines(4, {{3, kVkF1, true}, {3, kVkF1, false}});
    // The later up event wins within frame 3, so the game is still not playing at frame 4.
    EXPECT_FALSE(playingIn(lines[3]));
    // Up then down leaves it down.
    lines = runLines(4, {{3, kVkF1, false}, {3, kVkF1, true}});
    EXPECT_TRUE(playingIn(lines[2]));
}

// The script mixes lowercase key names, 0x/0X and $ hexadecimal codes, a frame with leading zeros
// (0012 is 12), tabs, a CRLF ending, and comment or whitespace-only lines that yield no event.
// "up" and "down" also work as key names, as in "9 up down".
TEST(SimKeys, ParsesNamesCodesCommentsAndBlankLines) {
    std::istringstream script("# start\n"
                              "1 f1 down\n"
                              "\n"
                              "   \t\n"
                              "  # indented comment\n"
                              "2\tleft  up\r\n"
                              "2 0x25 down\n"
                              "7 0X7b up\n"
                              "7 esc down\n"
                              "9 right down\n"
                              "9 up down\n"
                              "9 down up\n"
                              "10 f12 down\n"
                              "0012 0xff down\n"
                              "13 $0a up");
    std::vector<KeyEvent> events;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, "script", events, error)) << error;
    // clang-format off
    const std::vector<std::tuple<std::uint64_t, int, bool>> expected = {
        {1, kVkF1, true},
        {2, kVkLeft, false},
        {2, 0x25, true},
        {7, kVkF12, false},
        {7, kVkEscape, true},
        {9, kVkRight, true},
        {9, kVkUp, true},
        {9, kVkDown, false},
        {10, kVkF12, true},
        {12, 0xFF, true},
        {13, 0x0A, false},
    };
    // clang-format on
    ASSERT_EQ(events.size(), expected.size());
    // Events come back in file order, including two on the same frame, not sorted or merged.
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(std::make_tuple(events[i].frame, int{events[i].vk}, events[i].down), expected[i])
            << "event " << i;
    }
}

// Each error starts with the script name and the line number. Examples: 0x100 is 256, above
// 0..255; "25" is refused because codes must be hexadecimal; a trailing "# note" makes a fourth
// word.
TEST(SimKeys, RejectsBadLinesNamingTheLine) {
    using namespace std::string_literals;
    const std::string longWord(100000, 'k');
    const std::pair<std::string, std::string> cases[] = {
        {"1 f1 down\n2 F1 down\n", "s:2: unknown key 'F1'"},
        {"1 0x down\n", "s:1: key code must be a number, not '0x'"},
        {"1 0x1g down\n", "s:1: key code must be a number, not '0x1g'"},
        {"1 0x100 down\n", "s:1: key code must be 0..255, not 0x100"},
        {"1 $-1 down\n", "s:1: key code must be a number, not '$-1'"},
        {"1 -0x1 down\n", "s:1: key code must be 0..255 without a sign, not '-0x1'"},
        {"1 25 down\n", "s:1: key code must be hexadecimal, such as 0x25, not '25'"},
        {"0 f1 down\n", "s:1: frame must be 1..1000000000, not 0"},
        {"+1 f1 down\n", "s:1: frame must be 1..1000000000 without a sign, not '+1'"},
        {"-1 f1 down\n", "s:1: frame must be 1..1000000000 without a sign, not '-1'"},
        {"1000000001 f1 down\n", "s:1: frame must be 1..1000000000, not 1000000001"},
        {"99999999999999999999 f1 down\n",
         "s:1: frame must be 1..1000000000, not 99999999999999999999"},
        {"0x10 f1 down\n", "s:1: frame must be a decimal number, not '0x10'"},
        {"1e3 f1 down\n", "s:1: frame must be a whole number, not '1e3'"},
        {"1 f1 Down\n", "s:1: key state must be 'down' or 'up', got 'Down'"},
        {"1 f1 down # note\n", "s:1: expected 'FRAME KEY STATE', got '1 f1 down # note'"},
        // What a message echoes is at most 40 characters, control bytes escaped.
        {"1 " + longWord + " down\n", "s:1: unknown key '" + longWord.substr(0, 40) + "...' ("},
        {"1 f1 d\x1b[2J\n", "s:1: key state must be 'down' or 'up', got 'd\\x1B[2J'"},
        {"1\0 f1 down\n"s, "s:1: frame must be a number, not '1\\x00'"},
        {"1 f1\0\n"s, "s:1: expected 'FRAME KEY STATE', got '1 f1\\x00'"},
    };
    for (const auto& [text, message] : cases) {
        std::istringstream script(text);
        std::vector<KeyEvent> events;
        std::string error;
        EXPECT_FALSE(parseKeyScript(script, "s", events, error)) << text;
        // This is a prefix match, since the long-word message goes on after "(". An rfind at
        // position 0 returns 0 only when `error` begins with `message`.
        EXPECT_EQ(error.rfind(message, 0), 0u)
            << "script '" << text.substr(0, 60) << "' gave: " << error.substr(0, 200);
    }
}

// %.9g prints enough digits to give back the exact float. The values cover -0, exponent forms such
// as 1e-10 and -1e20, and 3.0e38 near the float maximum.
TEST(SimFormat, FloatsPrintAsPercentNineG) {
    // The game state is global. Resetting it before and after keeps this test's values out of the
    // others.
    resetProgramState();
    const float values[] = {1.0f,         0.05f,   -0.9f,  0.0499999523f, -0.0f,
                            0.075000003f, 1e-10f,  -1e20f, 0.5f,          123456.789f,
                            -0.99999994f, 2.5e-5f, 0.1f,   3.0e38f};
    for (float v : values) {
        game.speed = v;
        game.piece.fallAccumulator = -v;
        char line[kMaxFrameLine];
        // formatFrameLine returns the number of characters written, so the string is taken by
        // length and needs no terminator.
        const std::string text(line, formatFrameLine(1, line));
        char expected[96];
        std::snprintf(expected, sizeof expected, "\"speed\":%.9g,\"fall\":%.9g,",
                      static_cast<double>(v), static_cast<double>(-v));
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
    resetProgramState();
}

TEST(SimFormat, LineHasTheKeysInOrderAndTheBoardInByteOrder) {
    resetProgramState();
    game.playing = true;
    game.score = -5;
    game.speed = 0.5f;
    // Going by the expected line, these fields land as fall -0.25, column 7, row 21, colour 6,
    // shape 5 and rotation 3. The line prints them in a different order: row, column, rotation,
    // shape, colour.
    game.piece = {-0.25f, 7, 21, 6, 5, 3};
    game.pendingRow = 13;
    game.fastDrop = true;
    game.moveRequest = -1;
    game.rotateRequest = 1;
    game.board[boardIndex(0, 1)] = 7;
    game.board[boardIndex(9, 21)] = 2;
    char line[kMaxFrameLine];
    const std::string text(line, formatFrameLine(42, line));
    // The board is 220 digits, one per cell byte. boardIndex(0, 1) lands at character 1, and
    // boardIndex(9, 21) at 219, the last one.
    std::string board(220, '0');
    board[1] = '7';
    board[219] = '2';
    // Booleans print as 1, and the line ends with a newline.
    EXPECT_EQ(text, "{\"frame\":42,\"playing\":1,\"score\":-5,\"speed\":0.5,\"fall\":-0.25,"
                    "\"row\":21,\"column\":7,\"rotation\":3,\"shape\":5,\"colour\":6,"
                    "\"pending\":13,\"fastDrop\":1,\"move\":-1,\"rotate\":1,\"board\":\"" +
                        board + "\"}\n");
    resetProgramState();
}

} // namespace

// Key scripts: every way a key line may be written reads as the same key
// change, and every malformed line is refused with one message naming the
// line. Replays read their key lines through the same reader
// (replay_format_test.cpp).
#include "game/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// One script covers comment lines, blank and whitespace-only lines, tabs, a CRLF ending, hex codes
// written with 0x, 0X or $, a frame with leading zeros and a last line with no newline. The
// expected list keeps file order within a frame, so events sharing frames 2, 7 and 9 are not
// reordered by key. 0X7b reads as the same key as f12.
TEST(KeyScript, ReadsNamesCodesCommentsAndBlankLines) {
    const std::string script = "# start\n"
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
                               "13 $0a up";
    std::vector<KeyEvent> events;
    std::string error;
    // The script name given here is the prefix each error message starts with, as "s:" shows
    // below.
    ASSERT_TRUE(readKeyScript(script, "script", events, error)) << error;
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
    for (std::size_t i = 0; i < events.size(); ++i) {
        // vk is widened to int so it compares with the tuple's int; frame is compared as
        // std::uint64_t.
        EXPECT_EQ(std::make_tuple(events[i].frame, int{events[i].vk}, events[i].down), expected[i])
            << "event " << i;
    }
}

TEST(KeyScript, RefusesBadLinesNamingTheLine) {
    using namespace std::string_literals;
    // This word checks the echo limit: the message carries only its first 40 characters followed
    // by "...".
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
        std::vector<KeyEvent> events;
        std::string error;
        EXPECT_FALSE(readKeyScript(text, "s", events, error)) << text;
        // rfind at position 0 is a prefix test, so text after the expected start, such as the part
        // after "(" for the long word, is not checked.
        EXPECT_EQ(error.rfind(message, 0), 0u)
            << "script '" << text.substr(0, 60) << "' gave: " << error.substr(0, 200);
    }
}

} // namespace

// The replay file: what a well-formed one reads as, that every line the
// recorder writes reads back (as a replay and as a key script), the refusal
// of every malformed file with a message naming its line, and the end-state
// comparison.
#include "game/replay_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The end line's board is one digit per cell, 220 in all, and all '0' means an empty board.
const std::string kEmptyBoard(220, '0');

// Score and board default to 0 and an empty board, so callers pass only what a case changes.
std::string endOf(std::uint64_t frame, std::int32_t score = 0,
                  const std::string& board = kEmptyBoard) {
    return "# end frame " + std::to_string(frame) + " score " + std::to_string(score) + " board " +
           board + "\n";
}

// A replay's text: the header for seed 7, `body`, then `end`.
std::string replayText(const std::string& body, const std::string& end = endOf(50)) {
    return "# derivar replay 1\n# seed 7\n" + body + end;
}

TEST(ReplayFormat, ReadsSeedKeysAndEnd) {
    std::string board = kEmptyBoard;
    board[boardIndex(0, 21)] = '7';
    board[boardIndex(9, 21)] = '1';
    // The text covers CRLF line ends, tabs and runs of blanks, a comment line, blank lines before
    // and after the end line, codes written as 0x41 and $ff, and a frame with leading zeros.
    const std::string text = "# derivar replay 1\r\n"
                             "#   seed\t4294967295\n"
                             "# a note of the player's\n"
                             "\n"
                             "12 f1 down\n"
                             "12 f1 up\r\n"
                             "  40\t0x41  down\n"
                             "41 $ff up\n"
                             "41 esc down\n"
                             "0051 left down\n"
                             "# end frame 50 score 2147483647 board " +
                             board + "\n\n  \n";
    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplay(text, "r", replay, error)) << error;
    // 4294967295 is the largest seed the reader takes.
    EXPECT_EQ(replay.seed, 4294967295u);
    const std::vector<std::tuple<std::uint64_t, int, bool>> expected = {
        {12, kVkF1, true}, {12, kVkF1, false},    {40, 0x41, true},
        {41, 0xFF, false}, {41, kVkEscape, true}, {51, kVkLeft, true},
    };
    ASSERT_EQ(replay.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const KeyEvent& e = replay.events[i];
        // int{e.vk} widens the byte so the tuple compares and prints numbers rather than
        // characters.
        EXPECT_EQ(std::make_tuple(e.frame, int{e.vk}, e.down), expected[i]) << "event " << i;
    }
    EXPECT_EQ(replay.end.frame, 50u);
    EXPECT_EQ(replay.end.score, 2147483647);
    EXPECT_EQ(replay.end.board[boardIndex(0, 21)], 7);
    EXPECT_EQ(replay.end.board[boardIndex(9, 21)], 1);
    EXPECT_EQ(replay.end.board[boardIndex(0, 20)], 0);
    EXPECT_EQ(replay.endLine, 11u);
}

// A UTF-8 byte-order mark, as some editors put before the first line, is
// skipped, as the song compiler skips it; anywhere else it is text.
TEST(ReplayFormat, AByteOrderMarkBeforeTheHeaderIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = replayText("3 f1 down\n4 f1 up\n", endOf(50, 2));
    Replay plain, marked;
    std::string error;
    ASSERT_TRUE(readReplay(text, "r", plain, error)) << error;
    // The marked text must read exactly like the plain one, line count included.
    ASSERT_TRUE(readReplay(bom + text, "r", marked, error)) << error;
    EXPECT_EQ(marked.seed, plain.seed);
    EXPECT_EQ(marked.events.size(), 2u);
    EXPECT_EQ(marked.end, plain.end);
    EXPECT_EQ(marked.endLine, plain.endLine);

    std::vector<KeyEvent> events;
    // A key script skips a leading mark as well.
    ASSERT_TRUE(readKeyScript(bom + "3 f1 down\n", "k", events, error)) << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].frame, 3u);

    // Two marks, or one on a later line, are not skipped.
    EXPECT_FALSE(readReplay(bom + bom + text, "r", marked, error));
    EXPECT_EQ(error, "r:1: not a replay: the first line must be '# derivar replay 1', not '" + bom +
                         "# derivar replay 1'");
    EXPECT_FALSE(readReplay(replayText(bom + "3 f1 down\n"), "r", marked, error));
    EXPECT_EQ(error.rfind("r:3: frame must be", 0), 0u) << error;
}

TEST(ReplayFormat, WhatTheRecorderWritesReadsBackAsAReplayAndAsAKeyScript) {
    // Every key code in both states, at frames from the first to the largest
    // a recording's keys can carry.
    std::vector<KeyEvent> events;
    // Each code 0..255 goes down and then up at frame vk + 1, so frames never decrease and both
    // states of every code are written.
    for (int vk = 0; vk < 256; ++vk) {
        events.push_back({static_cast<std::uint64_t>(vk) + 1, static_cast<std::uint8_t>(vk), true});
        events.push_back(
            {static_cast<std::uint64_t>(vk) + 1, static_cast<std::uint8_t>(vk), false});
    }
    // kMaxKeyFrame is one past the largest end frame (999999999 per the messages below). A key may
    // still carry it, because keys of the frame after the end are kept.
    events.push_back({kMaxKeyFrame, kVkF12, true});
    ReplayEnd end;
    end.frame = kMaxKeyFrame - 1;
    end.score = 123456;
    // i % 8 puts every digit 0..7 into the board.
    for (std::size_t i = 0; i < end.board.size(); ++i) {
        end.board[i] = static_cast<std::uint8_t>(i % 8);
    }
    // 3000000000 is above the signed 32-bit maximum, so the seed must come back as unsigned.
    std::string text = replayHeader(3000000000u);
    for (const KeyEvent& e : events) {
        text += keyLine(e);
    }
    text += endLine(end);

    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplay(text, "r", replay, error)) << error;
    EXPECT_EQ(replay.seed, 3000000000u);
    EXPECT_EQ(replay.end, end);
    ASSERT_EQ(replay.events.size(), events.size());
    std::vector<KeyEvent> fromScript;
    // The key-script reader must accept the same file, header and end line included, and give the
    // same events.
    ASSERT_TRUE(readKeyScript(text, "r", fromScript, error)) << error;
    ASSERT_EQ(fromScript.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Each event from both readers is checked against the event written; its keyLine labels
        // any failure.
        for (const KeyEvent& got : {replay.events[i], fromScript[i]}) {
            EXPECT_EQ(got.frame, events[i].frame) << keyLine(events[i]);
            EXPECT_EQ(got.vk, events[i].vk) << keyLine(events[i]);
            EXPECT_EQ(got.down, events[i].down) << keyLine(events[i]);
        }
    }
    // The keys the game reads go by name, so a person can read the file.
    EXPECT_EQ(keyLine({40, kVkLeft, true}), "40 left down\n");
    // A code without a name is written as 0x and two lowercase hex digits.
    EXPECT_EQ(keyLine({41, 0x0D, false}), "41 0x0d up\n");
}

// what labels the case, text is the whole file, and message is the start the error must have.
struct BadReplay {
    const char* what;
    std::string text;
    std::string message; // what the error must start with
};

TEST(ReplayFormat, MalformedReplaysAreRefusedNamingTheLine) {
    const std::string longWord(500, 'k');
    // A missing line is reported one past the last line, so the cut-short cases say r:2 and r:5.
    // Quoted words longer than 40 characters are cut and given '...'. Control bytes, backslashes
    // and stray non-UTF-8 bytes are escaped, while valid UTF-8 is kept. A key may fall one frame
    // past the end frame, so 52 after end 50 is refused.
    const BadReplay cases[] = {
        {"empty file", "", "r:1: empty file"},
        {"a key script", "1 f1 down\n" + endOf(5),
         "r:1: not a replay: the first line must be '# derivar replay 1', not '1 f1 down'"},
        {"misspelt header", "# derivar replays 1\n# seed 7\n" + endOf(5),
         "r:1: not a replay: the first line must be '# derivar replay 1'"},
        {"later version", "# derivar replay 2\n# seed 7\n" + endOf(5),
         "r:1: replay format version 2 is newer than this program reads (version 1)"},
        {"huge version", "# derivar replay 99999999999999999999999\n# seed 7\n" + endOf(5),
         "r:1: unknown replay format version '99999999999999999999999'"},
        {"version 0", "# derivar replay 0\n# seed 7\n" + endOf(5),
         "r:1: unknown replay format version '0' (this program reads version 1)"},
        {"no seed line", "# derivar replay 1\n", "r:2: no seed line: the recording was cut short"},
        {"seed line missing", "# derivar replay 1\n1 f1 down\n" + endOf(5),
         "r:2: expected '# seed N', got '1 f1 down'"},
        {"seed too large", "# derivar replay 1\n# seed 4294967296\n" + endOf(5),
         "r:2: seed must be 0..4294967295, not '4294967296'"},
        {"negative seed", "# derivar replay 1\n# seed -1\n" + endOf(5),
         "r:2: seed must be 0..4294967295, not '-1'"},
        {"a second seed", replayText("1 f1 down\n# seed 8\n"),
         "r:4: the header comes once, on lines 1 and 2, not '# seed 8'"},
        {"unsorted frames", replayText("9 f1 down\n9 f1 up\n5 left down\n"),
         "r:5: frame 5 comes after frame 9"},
        {"frame 0", replayText("0 f1 down\n"), "r:3: frame must be 1..1000000000, not 0"},
        {"signed frame", replayText("+3 f1 down\n"),
         "r:3: frame must be 1..1000000000 without a sign, not '+3'"},
        {"unknown key", replayText("3 space down\n"),
         "r:3: unknown key 'space' (left, right, up, down, esc, f1, f12 or a code such as 0x25)"},
        {"key name in capitals", replayText("3 F1 down\n"), "r:3: unknown key 'F1'"},
        {"decimal key code", replayText("3 25 down\n"),
         "r:3: key code must be hexadecimal, such as 0x25, not '25'"},
        {"key code too large", replayText("3 0x100 down\n"),
         "r:3: key code must be 0..255, not 0x100"},
        {"key code with no digits", replayText("3 0x down\n"),
         "r:3: key code must be a number, not '0x'"},
        {"bad key state", replayText("3 f1 pressed\n"),
         "r:3: key state must be 'down' or 'up', got 'pressed'"},
        {"line cut in its state", replayText("3 f1 down\n4 left do\n"),
         "r:4: key state must be 'down' or 'up', got 'do'"},
        {"line cut after its key", replayText("3 f1 down\n4 left\n"),
         "r:4: expected 'FRAME KEY STATE', got '4 left'"},
        {"long binary word", replayText("3 " + longWord + "\x1b[2J down\n"),
         "r:3: unknown key '" + longWord.substr(0, 40) + "...' ("},
        {"control bytes", replayText("3 f1 d\x01\\\n"),
         "r:3: key state must be 'down' or 'up', got 'd\\x01\\\\'"},
        {"text that is not ASCII", replayText("3 f1 d\xC3\xA9j\xC3\n"),
         "r:3: key state must be 'down' or 'up', got 'd\xC3\xA9j\\xC3'"},
        {"no end line", replayText("3 f1 down\n4 f1 up\n", ""),
         "r:5: no end line: the recording was cut short"},
        {"end line cut in its board", replayText("", "# end frame 50 score 3 board 0000"),
         "r:3: end board must be 220 digits 0-7, not 4 characters"},
        {"end line cut before its board", replayText("", "# end frame 50 score 3\n"),
         "r:3: expected '# end frame N score S board CELLS', got '# end frame 50 score 3'"},
        {"end line words out of order",
         replayText("", "# end score 3 frame 50 board " + kEmptyBoard + "\n"),
         "r:3: expected '# end frame N score S board CELLS'"},
        {"end line without its blank", replayText("", "#end frame 50\n"),
         "r:3: expected '# end frame N score S board CELLS', got '#end frame 50'"},
        {"end frame not a number", replayText("", "# end frame x score 3 board " + kEmptyBoard),
         "r:3: end frame must be 0..999999999, not 'x'"},
        {"end frame too large", replayText("", endOf(kMaxKeyFrame)),
         "r:3: end frame must be 0..999999999, not '1000000000'"},
        {"negative score", replayText("", "# end frame 50 score -3 board " + kEmptyBoard),
         "r:3: end score must be 0..2147483647, not '-3'"},
        {"score past 32 bits",
         replayText("", "# end frame 50 score 2147483648 board " + kEmptyBoard),
         "r:3: end score must be 0..2147483647, not '2147483648'"},
        {"board cell 8", replayText("", endOf(50, 0, "8" + kEmptyBoard.substr(1))),
         "r:3: end board cell 0 must be a digit 0-7, not '8'"},
        {"board too long", replayText("", endOf(50, 0, kEmptyBoard + "0")),
         "r:3: end board must be 220 digits 0-7, not 221 characters"},
        {"key after the end", replayText("3 f1 down\n52 f1 up\n", endOf(50)),
         "r:5: end frame 50 comes before the key change at frame 52 on line 4"},
        {"line after the end", replayText("", endOf(50) + "\n51 f12 down\n"),
         "r:5: nothing may follow the end line, got '51 f12 down'"},
        {"two replays in one file", replayText("", endOf(50)) + replayText("", endOf(50)),
         "r:4: nothing may follow the end line, got '# derivar replay 1'"},
    };
    // Each case gets a fresh Replay and error, so nothing from an earlier case carries over.
    for (const BadReplay& c : cases) {
        Replay replay;
        std::string error;
        EXPECT_FALSE(readReplay(c.text, "r", replay, error)) << c.what;
        // Only the start is compared, so a case can leave off a long tail such as the list of key
        // names.
        EXPECT_EQ(error.rfind(c.message, 0), 0u)
            << c.what << "\n  got: " << error << "\n want: " << c.message;
    }
}

TEST(ReplayFormat, KeysOfTheFrameAfterTheLastAreKept) {
    // F12's key-down that quit comes after the last frame drawn.
    Replay replay;
    std::string error;
    // Frame 51 is one past end frame 50 and is accepted.
    ASSERT_TRUE(readReplay(replayText("51 f12 down\n", endOf(50)), "r", replay, error)) << error;
    ASSERT_EQ(replay.events.size(), 1u);
    EXPECT_EQ(replay.events[0].frame, 51u);
}

TEST(ReplayFormat, AppliesAFramesKeysInOrderAndLeavesLaterOnes) {
    // KeyState is program-wide, so resetting before and after keeps these keys from other tests.
    resetProgramState();
    const std::vector<KeyEvent> events = {
        {2, kVkLeft, true}, {2, kVkLeft, false}, {2, kVkUp, true},
        {3, kVkDown, true}, {5, kVkUp, false},
    };
    // The result is the index of the first event not applied. Nothing is due at frame 1, so it is
    // 0 and no key changes.
    EXPECT_EQ(applyKeyEvents(events, 0, 1), 0u);
    EXPECT_EQ(KeyState[kVkLeft], 0);
    // The three frame-2 events apply in file order, and the call stops at index 3, the frame-3
    // event.
    EXPECT_EQ(applyKeyEvents(events, 0, 2), 3u);
    EXPECT_EQ(KeyState[kVkLeft], 0); // down then up in one frame: up
    EXPECT_EQ(KeyState[kVkUp], 1);
    EXPECT_EQ(KeyState[kVkDown], 0);
    // The caller passes back the index it got, so applied events are not applied again. The
    // frame-5 event is left at index 4.
    EXPECT_EQ(applyKeyEvents(events, 3, 3), 4u);
    EXPECT_EQ(KeyState[kVkDown], 1);
    EXPECT_EQ(KeyState[kVkUp], 1);
    resetProgramState();
}

TEST(ReplayFormat, EndDifferenceNamesTheFirstDifference) {
    ReplayEnd recorded;
    recorded.frame = 900;
    recorded.score = 57;
    recorded.board[boardIndex(3, 20)] = 5;
    recorded.board[boardIndex(4, 21)] = 2;
    struct Case {
        const char* what;
        void (*change)(ReplayEnd&);
        const char* difference;
    };
    // Frame is compared first, then score, then cells in board order, and the first that differs
    // is named. Equal ends give an empty string.
    const Case cases[] = {
        {"equal", [](ReplayEnd&) {}, ""},
        {"frame", [](ReplayEnd& e) { e.frame = 901; }, "frame is 901, the recording says 900"},
        {"score before board",
         [](ReplayEnd& e) {
             e.score = 55;
             e.board.fill(0);
         },
         "score is 55, the recording says 57"},
        {"first cell in board order",
         [](ReplayEnd& e) {
             // Both cells now differ, and (3, 20) is the one named, so it comes before (4, 21) in
             // board order.
             e.board[boardIndex(4, 21)] = 0;
             e.board[boardIndex(3, 20)] = 0;
         },
         "the cell at column 3, row 20 is 0, the recording says 5"},
        {"a cell filled", [](ReplayEnd& e) { e.board[boardIndex(9, 0)] = 7; },
         "the cell at column 9, row 0 is 7, the recording says 0"},
    };
    for (const Case& c : cases) {
        // Each case works on a fresh copy, so it changes only what it names.
        ReplayEnd replayed = recorded;
        c.change(replayed);
        EXPECT_EQ(endDifference(recorded, replayed), c.difference) << c.what;
    }
}

} // namespace

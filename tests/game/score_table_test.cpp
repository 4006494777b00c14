// The table of best scores: where a score ranks and what inserting it does
// (ties, a full table, the entry that falls off), that the text written
// reads back, and the refusal of every malformed table with its line.
#include "game/score_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every entry shares one date and seed 7, so only the score and the replay name differ; the replay
// name is what the expected lists below use to identify each entry.
ScoreEntry entry(std::int32_t score, const std::string& name) {
    return {score, "2026-12-13", 7, name + ".replay"};
}

// A table of the given scores, best first, each with its own replay name.
ScoreTable tableOf(const std::vector<std::int32_t>& scores) {
    ScoreTable table;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // Scores are pushed in the order given, without sorting, so callers pass them best first;
        // "old0.replay" is always the best entry of the starting table.
        table.push_back(entry(scores[i], "old" + std::to_string(i)));
    }
    return table;
}

// Reducing a table to its replay names in order lets one comparison check both which entries
// remain and where each sits.
std::vector<std::string> replaysOf(const ScoreTable& table) {
    std::vector<std::string> names;
    for (const ScoreEntry& e : table) {
        names.push_back(e.replay);
    }
    return names;
}

TEST(ScoreTable, InsertsAtItsRank) {
    // Ten entries make a full table: the insert cases with it expect one entry to fall off, and
    // the reader refuses an eleventh.
    const std::vector<std::int32_t> full = {900, 800, 700, 600, 500, 400, 300, 200, 100, 50};
    struct Case {
        const char* what;
        std::vector<std::int32_t> before;
        std::int32_t score;
        int rank;
        std::vector<std::string> after; // replay names, best first
        const char* dropped;            // nullptr: nothing fell off
    };
    // A rank is 1-based and 0 means the score stays out. Ties go below the equal entry: 30 against
    // {30, 20} gets rank 2. So a score of 50 tying the last of the full table would be eleventh,
    // and it is refused. In the full table, 450 falls between 500 (rank 5) and 400, so it takes
    // rank 6, and old9 with score 50 drops.
    const Case cases[] = {
        {"first entry", {}, 10, 1, {"new.replay"}, nullptr},
        {"best", {30, 20}, 40, 1, {"new.replay", "old0.replay", "old1.replay"}, nullptr},
        {"between", {30, 20}, 25, 2, {"old0.replay", "new.replay", "old1.replay"}, nullptr},
        {"last", {30, 20}, 5, 3, {"old0.replay", "old1.replay", "new.replay"}, nullptr},
        {"tie ranks below", {30, 20}, 30, 2, {"old0.replay", "new.replay", "old1.replay"}, nullptr},
        {"zero never enters", {}, 0, 0, {}, nullptr},
        {"below zero never enters", {30}, -4, 0, {"old0.replay"}, nullptr},
        {"full: the last falls off",
         full,
         450,
         6,
         {"old0.replay", "old1.replay", "old2.replay", "old3.replay", "old4.replay", "new.replay",
          "old5.replay", "old6.replay", "old7.replay", "old8.replay"},
         "old9.replay"},
        {"full: a tie with the last stays out", full, 50, 0, replaysOf(tableOf(full)), nullptr},
        {"full: one above the last",
         full,
         51,
         10,
         {"old0.replay", "old1.replay", "old2.replay", "old3.replay", "old4.replay", "old5.replay",
          "old6.replay", "old7.replay", "old8.replay", "new.replay"},
         "old9.replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreTable table = tableOf(c.before);
        // rankFor is checked on the untouched table first, so it must predict the same rank that
        // insertScore then reports.
        EXPECT_EQ(rankFor(table, c.score), c.rank);
        const ScoreInsertion done = insertScore(table, entry(c.score, "new"));
        EXPECT_EQ(done.rank, c.rank);
        EXPECT_EQ(replaysOf(table), c.after);
        // No insertion may grow the table past its fixed size, whatever the case.
        EXPECT_LE(table.size(), kScoreTableSize);
        if (c.dropped == nullptr) {
            EXPECT_FALSE(done.dropped.has_value());
        } else {
            // ASSERT rather than EXPECT, so `dropped` is never dereferenced when it is empty.
            ASSERT_TRUE(done.dropped.has_value());
            EXPECT_EQ(done.dropped->replay, c.dropped);
        }
    }
}

TEST(ScoreTable, WrittenTextReadsBack) {
    // The rows probe the limits: the largest int32 score, the largest uint32 seed, a leap day, and
    // a replay name with '-', '_' and an inner dot. The two entries with score 12 check that equal
    // scores keep their order.
    ScoreTable table = {{2147483647, "2024-02-29", 4294967295u, "a-b_c.1.replay"},
                        {12, "1999-12-31", 0, "x.replay"},
                        {12, "2026-01-01", 5, "y.replay"}};
    const std::string text = formatScoreTable(table);
    // The text is the version header followed by one line per entry: score, date, seed and replay,
    // separated by single spaces.
    EXPECT_EQ(text, "# derivar scores 1\n"
                    "2147483647 2024-02-29 4294967295 a-b_c.1.replay\n"
                    "12 1999-12-31 0 x.replay\n"
                    "12 2026-01-01 5 y.replay\n");
    ScoreTable back;
    std::string error;
    // "t" is the source name; the errors below show that it prefixes each message, followed by the
    // line number.
    ASSERT_TRUE(readScoreTable(text, "t", back, error)) << error;
    EXPECT_EQ(back, table);

    // An empty table is the header alone; comments, blank lines and "\r\n"
    // line ends are read too.
    ASSERT_TRUE(readScoreTable(formatScoreTable({}), "t", back, error)) << error;
    EXPECT_TRUE(back.empty());
    // Leading spaces and a tab between words are accepted as separators, as well as comments,
    // blank lines and "\r\n" endings.
    ASSERT_TRUE(readScoreTable(
        "# derivar scores 1\r\n# a note\r\n\r\n  7\t2026-12-13 1 g.replay\r\n", "t", back, error))
        << error;
    EXPECT_EQ(back, ScoreTable({{7, "2026-12-13", 1, "g.replay"}}));
}

TEST(ScoreTable, RefusesMalformedTables) {
    const std::string header = "# derivar scores 1\n";
    std::string eleven = header;
    for (int i = 0; i < 11; ++i) {
        eleven += std::to_string(100 - i) + " 2026-12-13 1 r" + std::to_string(i) + ".replay\n";
    }
    struct Case {
        std::string text;
        const char* error;
    };
    // Each error reads "source:line: reason". 2026-02-29 is refused because 2026 is not a leap
    // year, while 2024-02-29 reads back above. Equal scores in a row are allowed, but a higher
    // score after a lower one is refused, and so is a replay name already used by an entry above.
    const Case cases[] = {
        {"", "s:1: empty: no '# derivar scores' line"},
        {"\x89PNG\r\n\x1a\n",
         "s:1: not a score table (the first line should be '# derivar scores 1')"},
        {"1 2026-12-13 1 a.replay\n",
         "s:1: not a score table (the first line should be '# derivar scores 1')"},
        {"# derivar scores 2\n1 2026-12-13 1 a.replay\n",
         "s:1: format version 2 is newer than this game reads (1)"},
        {"# derivar scores 0\n", "s:1: the format version must be 1..9223372036854775807, not 0"},
        {header + "10 2026-12-13 1\n", "s:2: expected 'SCORE DATE SEED REPLAY', got 3 words"},
        {header + "0 2026-12-13 1 a.replay\n", "s:2: the score must be 1..2147483647, not 0"},
        {header + "2147483648 2026-12-13 1 a.replay\n",
         "s:2: the score must be 1..2147483647, not 2147483648"},
        {header + "10 2026-02-29 1 a.replay\n",
         "s:2: the date '2026-02-29' is not a date YYYY-MM-DD"},
        {header + "10 2026-13-01 1 a.replay\n",
         "s:2: the date '2026-13-01' is not a date YYYY-MM-DD"},
        {header + "10 26-12-13 1 a.replay\n", "s:2: the date '26-12-13' is not a date YYYY-MM-DD"},
        {header + "10 2026-12-13 4294967296 a.replay\n",
         "s:2: the seed must be 0..4294967295, not 4294967296"},
        {header + "10 2026-12-13 1 ../../etc/passwd.replay\n",
         "s:2: the replay '../../etc/passwd.replay' is not a file name ending in .replay"},
        {header + "10 2026-12-13 1 .replay\n",
         "s:2: the replay '.replay' is not a file name ending in .replay"},
        {header + "10 2026-12-13 1 a.txt\n",
         "s:2: the replay 'a.txt' is not a file name ending in .replay"},
        {header + "10 2026-12-13 1 a.replay\n20 2026-12-13 1 b.replay\n",
         "s:3: score 20 comes after the lower score 10"},
        {header + "20 2026-12-13 1 a.replay\n10 2026-12-13 1 a.replay\n",
         "s:3: the replay 'a.replay' belongs to an entry above"},
        {eleven, "s:12: more than 10 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table starts with a stale entry so that the final check shows a failed read leaves
        // it empty, with no old or partial entries.
        ScoreTable table = {{1, "2026-12-13", 1, "stale.replay"}};
        std::string error;
        EXPECT_FALSE(readScoreTable(c.text, "s", table, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(table.empty());
    }
}

} // namespace

// The table of the ten best scores a player made, each with the date, the
// seed and the name of the game's replay file, which is kept beside the
// table. Reading, writing and ranking only: no platform, no I/O, so the game
// keeps the table in a file (app/scores.h) and a browser could keep the same
// text in its page's storage.
//
//   # derivar scores 1
//   1234 2026-12-13 1766012345 20261213-141530-1766012345.replay
//   980 2026-12-12 1765900000 20261212-093000-1765900000.replay
//
// Line 1 names the format and its version; then one line per entry, best
// first: SCORE DATE SEED REPLAY, separated by blanks. SCORE is 1..2147483647,
// DATE is YYYY-MM-DD, SEED 0..4294967295, REPLAY a plain file name (letters,
// digits, '.', '-' and '_', not starting with '.', ending in ".replay"), so
// no table can send the game outside its folder. Other lines starting with
// '#' are comments; blank lines are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The version this program writes and the newest it reads.
inline constexpr std::uint64_t kScoreTableVersion = 1;
// How many entries the table keeps.
inline constexpr std::size_t kScoreTableSize = 10;
// The largest table file read; a full table is under 1 KiB.
inline constexpr std::size_t kMaxScoreTableBytes = std::size_t(64) << 10;

struct ScoreEntry {
    std::int32_t score = 0;
    std::string date; // YYYY-MM-DD
    std::uint32_t seed = 0;
    std::string replay; // file name in the table's folder
    bool operator==(const ScoreEntry&) const = default;
};

// Best first; at most kScoreTableSize entries.
using ScoreTable = std::vector<ScoreEntry>;

// The rank (1..kScoreTableSize) a game of `score` would take in `table`, or
// 0 when it would not enter: a score must be above zero and, in a full
// table, above the last entry's. A score equal to entries already there
// ranks below them: the earlier game keeps its place.
int rankFor(const ScoreTable& table, std::int32_t score);

// What inserting an entry did: its rank (0: not entered, the table is
// unchanged) and the entry that fell off the end of a full table, whose
// replay file is no longer needed.
struct ScoreInsertion {
    int rank = 0;
    std::optional<ScoreEntry> dropped;
};
ScoreInsertion insertScore(ScoreTable& table, ScoreEntry entry);

// The whole text of a table file.
std::string formatScoreTable(const ScoreTable& table);

// Reads a whole table file. `name` (the file's) starts every message. On any
// fault returns false with `error` = "name:LINE: what": a first line that is
// not the header or names a newer version, an entry that does not parse,
// entries out of order, more than kScoreTableSize entries, two entries with
// one replay file. `table` is only meaningful when it returns true.
bool readScoreTable(std::string_view text, const std::string& name, ScoreTable& table,
                    std::string& error);

// Whether `date` is a calendar date written YYYY-MM-DD.
bool isScoreDate(std::string_view date);
// Whether `name` may name an entry's replay file (see above).
bool isReplayFileName(std::string_view name);

/*
 * Reads, writes and ranks the best-score table. readScoreTable takes the first line as the
 * versioned header, then parses each entry line with readEntry and checks it against the entries
 * already kept: the count, the descending order and unique replay names. rankFor finds the place a
 * new score would take, and insertScore uses it, trimming the table back to kScoreTableSize.
 * formatScoreTable writes the text that readScoreTable reads back.
 */
#include "game/score_table.h"

#include "base/message.h"
#include "base/numbers.h"
#include "base/quote.h"
#include "game/key_script.h"

#include <algorithm>
#include <array>

namespace {

// The trailing space is part of the match, so "# derivar scores1" is not a header.
constexpr std::string_view kHeader = "# derivar scores ";

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only given strings of 2 or 4 digits that have already passed isDigits, so the value cannot
// overflow an int.
int numberOf(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The header's version, or a problem.
bool readHeader(std::string_view line, std::string& problem) {
    if (line.substr(0, kHeader.size()) != kHeader) {
        problem = "not a score table (the first line should be '# derivar scores 1')";
        return false;
    }
    // Whatever follows the header text must be a version of 1 or more; 0 and any words after the
    // number are refused by readInteger.
    const base::Number<std::int64_t> version =
        base::readInteger(line.substr(kHeader.size()), 1, INT64_MAX);
    if (!version.ok()) {
        problem = "the format version " + version.error;
        return false;
    }
    if (static_cast<std::uint64_t>(version.value) > kScoreTableVersion) {
        problem = "format version " + std::to_string(version.value) +
                  " is newer than this game reads (" + std::to_string(kScoreTableVersion) + ")";
        return false;
    }
    return true;
}

// Fills `entry` only after all four words pass, so a refused line leaves it as it was.
bool readEntry(const Words& words, ScoreEntry& entry, std::string& problem) {
    if (words.count != 4) {
        problem = "expected 'SCORE DATE SEED REPLAY', got " + std::to_string(words.count) +
                  " word" + (words.count == 1 ? "" : "s");
        return false;
    }
    const base::Number<std::int64_t> score = base::readInteger(words.word[0], 1, INT32_MAX);
    if (!score.ok()) {
        problem = "the score " + score.error;
        return false;
    }
    if (!isScoreDate(words.word[1])) {
        problem = "the date " + base::quoted(words.word[1]) + " is not a date YYYY-MM-DD";
        return false;
    }
    const base::Number<std::int64_t> seed = base::readInteger(words.word[2], 0, UINT32_MAX);
    if (!seed.ok()) {
        problem = "the seed " + seed.error;
        return false;
    }
    if (!isReplayFileName(words.word[3])) {
        problem =
            "the replay " + base::quoted(words.word[3]) + " is not a file name ending in .replay";
        return false;
    }
    entry.score = static_cast<std::int32_t>(score.value);
    entry.date = std::string(words.word[1]);
    entry.seed = static_cast<std::uint32_t>(seed.value);
    entry.replay = std::string(words.word[3]);
    return true;
}

} // namespace

int rankFor(const ScoreTable& table, std::int32_t score) {
    if (score <= 0) {
        return 0;
    }
    // Past the last entry that scored as much or more.
    std::size_t at = 0;
    while (at < table.size() && table[at].score >= score) {
        ++at;
    }
    // With scores 100, 80, 80 a new 80 walks past all three and gets rank 4; in a full table whose
    // tenth score is 50, a new 50 reaches index 10 and gets 0.
    return at < kScoreTableSize ? static_cast<int>(at) + 1 : 0;
}

ScoreInsertion insertScore(ScoreTable& table, ScoreEntry entry) {
    ScoreInsertion result;
    result.rank = rankFor(table, entry.score);
    if (result.rank == 0) {
        return result;
    }
    // The rank is 1-based, so rank 1 inserts at the front.
    table.insert(table.begin() + (result.rank - 1), std::move(entry));
    // A full table grows to eleven for a moment; its last entry goes into `dropped` so the caller
    // can remove that entry's replay file.
    if (table.size() > kScoreTableSize) {
        result.dropped = std::move(table.back());
        table.pop_back();
    }
    return result;
}

// Writes the entries as they stand, without checking order or size.
std::string formatScoreTable(const ScoreTable& table) {
    std::string text = std::string(kHeader) + std::to_string(kScoreTableVersion) + "\n";
    for (const ScoreEntry& entry : table) {
        text += std::to_string(entry.score) + " " + entry.date + " " + std::to_string(entry.seed) +
                " " + entry.replay + "\n";
    }
    return text;
}

bool readScoreTable(std::string_view text, const std::string& name, ScoreTable& table,
                    std::string& error) {
    // Cleared first so that a failed read never hands back a partial table.
    table.clear();
    LineReader lines(text);
    std::string_view line;
    std::string problem;
    bool header = false;
    // The line reader skips a byte-order mark, as some editors write.
    while (lines.next(line)) {
        // A table copied through a system that ends lines with "\r\n" reads the same.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The first line read must be the header: a blank or comment line before it is refused.
        if (!header) {
            if (!readHeader(line, problem)) {
                break;
            }
            header = true;
            continue;
        }
        const Words words = splitWords(line);
        if (words.count == 0 || words.word[0].front() == '#') {
            continue;
        }
        ScoreEntry entry;
        if (!readEntry(words, entry, problem)) {
            break;
        }
        // Checked after parsing, so an eleventh line that does not parse is reported for its parse
        // error first.
        if (table.size() == kScoreTableSize) {
            problem = "more than " + std::to_string(kScoreTableSize) + " entries";
            break;
        }
        // Equal scores may follow each other; only a higher score after a lower one is refused.
        if (!table.empty() && entry.score > table.back().score) {
            problem = "score " + std::to_string(entry.score) + " comes after the lower score " +
                      std::to_string(table.back().score);
            break;
        }
        if (std::any_of(table.begin(), table.end(),
                        [&](const ScoreEntry& e) { return e.replay == entry.replay; })) {
            problem = "the replay " + base::quoted(entry.replay) + " belongs to an entry above";
            break;
        }
        table.push_back(std::move(entry));
    }
    if (problem.empty() && !header) {
        problem = "empty: no '# derivar scores' line";
    }
    if (!problem.empty()) {
        error = base::fileProblem(name, std::max<std::uint64_t>(lines.number(), 1), problem);
        table.clear();
        return false;
    }
    return true;
}

bool isScoreDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !isDigits(date.substr(0, 4)) ||
        !isDigits(date.substr(5, 2)) || !isDigits(date.substr(8, 2))) {
        return false;
    }
    const int year = numberOf(date.substr(0, 4));
    const int month = numberOf(date.substr(5, 2));
    const int day = numberOf(date.substr(8, 2));
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    // For example, 2024-02-29 passes and 2023-02-29 fails; month 00 and day 00 are refused above.
    const int days = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= days;
}

bool isReplayFileName(std::string_view name) {
    constexpr std::string_view kSuffix = ".replay";
    // "a.replay" passes; a bare ".replay", a hidden ".x.replay" and a name over 100 characters
    // fail, and with no '/' or '\' allowed the name cannot point outside the folder.
    if (name.size() <= kSuffix.size() || name.size() > 100 || name.front() == '.' ||
        name.substr(name.size() - kSuffix.size()) != kSuffix) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

#include "app/scores.h"

#include "base/command_line.h"
#include "base/file.h"
#include "base/output.h"
#include "base/quote.h"
#include "game/game.h"
#include "game/simulation.h"
#include "platform/user_folders.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool isMissing(const std::string& path) {
    std::error_code ec;
    return fs::status(path, ec).type() == fs::file_type::not_found;
}

// The replay as the recorder would have written it.
std::string replayText(const Replay& replay) {
    std::string text = replayHeader(replay.seed);
    for (const KeyEvent& event : replay.events) {
        text += keyLine(event);
    }
    return text + endLine(replay.end);
}

// Runs `replay` headlessly on the game's globals and puts the game in play
// back as it stood. True when the replay ends in its recorded end.
bool verifiesAside(const Replay& replay, std::string& difference) {
    const ProgramState saved = saveProgramState();
    const bool same = verifyReplay(replay, true, nullptr, difference);
    restoreProgramState(saved);
    return same;
}

// Writes `text` to `path` whole or not at all.
bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    base::Output output;
    if (!output.open(path, error)) {
        return false;
    }
    output.write(text.data(), text.size());
    return output.commit(error);
}

// Moves the file at `path` to the first free name of PATH.bad, PATH.2.bad,
// PATH.3.bad...: an older bad file is never replaced. Returns the new path,
// or empty with `reason` when the file could not be moved.
std::string setAside(const std::string& path, std::string& reason) {
    for (int n = 1; n < 100; ++n) {
        std::string aside = path;
        if (n > 1) {
            aside += '.';
            aside += std::to_string(n);
        }
        aside += ".bad";
        if (!isMissing(aside)) {
            continue;
        }
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            reason = ec.message();
            return {};
        }
        return aside;
    }
    reason = "every name up to " + path + ".99.bad is taken";
    return {};
}

std::string tablePath(const std::string& folder) {
    return (fs::path(folder) / kScoresFileName).string();
}

} // namespace

void SessionLog::begin(std::uint32_t seed) {
    seed_ = seed;
    events_.clear();
    frames_ = 0;
    wasPlaying_ = false;
}

void SessionLog::keyChanged(int vk, bool down) {
    events_.push_back({frames_ + 1, static_cast<std::uint8_t>(vk), down});
}

bool SessionLog::frameStepped() {
    ++frames_;
    const bool ended = wasPlaying_ && !game.playing;
    wasPlaying_ = game.playing;
    return ended;
}

Replay SessionLog::replayToNow() const {
    Replay replay;
    replay.seed = seed_;
    for (const KeyEvent& event : events_) {
        // Key changes after the last frame belong to frames the replay has not.
        if (event.frame <= frames_) {
            replay.events.push_back(event);
        }
    }
    replay.end = currentEnd(frames_);
    return replay;
}

bool readScoresFile(const std::string& folder, ScoreTable& table, std::string& error) {
    table.clear();
    const std::string path = tablePath(folder);
    if (isMissing(path)) {
        return true;
    }
    std::string text;
    return base::readFile(path, text, error, kMaxScoreTableBytes) &&
           readScoreTable(text, path, table, error);
}

void ScoreKeeper::load(const std::string& folder, std::FILE* err) {
    folder_ = folder;
    table_.clear();
    blocked_ = false;
    if (folder_.empty()) {
        return;
    }
    std::string error;
    if (readScoresFile(folder_, table_, error)) {
        return;
    }
    std::string reason;
    const std::string aside = setAside(tablePath(folder_), reason);
    if (aside.empty()) {
        blocked_ = true;
        std::fprintf(err,
                     "derivar: %s; it cannot be moved aside (%s), so no score is kept this "
                     "time\n",
                     error.c_str(), reason.c_str());
    } else {
        std::fprintf(err,
                     "derivar: %s; moved aside to '%s', the game goes on with an empty "
                     "score table\n",
                     error.c_str(), base::escaped(aside).c_str());
    }
}

GameResult ScoreKeeper::gameEnded(const Replay& replay, const std::string& date, std::FILE* err) {
    GameResult result{replay.end.score, 0};
    if (!folder_.empty() && !blocked_) {
        // Another copy of the game may have entered a score since: the file,
        // not what was read at start, is the table to enter this one in.
        load(folder_, err);
        if (!blocked_ && rankFor(table_, result.score) > 0) {
            (void)enter({result.score, date, replay.seed, {}}, replay, result.rank, err);
        }
    }
    last_ = result;
    return result;
}

bool ScoreKeeper::enter(ScoreEntry entry, const Replay& replay, int& rank, std::FILE* err) {
    const std::string score = std::to_string(entry.score);
    const std::string text = replayText(replay);
    if (text.size() > kMaxReplayBytes) {
        // Hours of play: a replay derivar --replay would refuse to read.
        std::fprintf(err,
                     "derivar: the score %s is not entered: its replay would be larger than "
                     "the %u MiB a replay may hold\n",
                     score.c_str(), static_cast<unsigned>(kMaxReplayBytes >> 20));
        return false;
    }
    std::string problem;
    if (!verifiesAside(replay, problem)) {
        std::fprintf(err,
                     "derivar: the score %s is not entered: its replay does not end as the game "
                     "did (%s)\n",
                     score.c_str(), problem.c_str());
        return false;
    }
    // DATE-SEED-FRAMES.replay, with a number added should that be taken.
    const std::string stem =
        entry.date + "-" + std::to_string(entry.seed) + "-" + std::to_string(replay.end.frame);
    entry.replay = stem + ".replay";
    for (int n = 2; !isMissing(pathOf(entry.replay)); ++n) {
        entry.replay = stem + "-" + std::to_string(n) + ".replay";
    }

    std::error_code ec;
    fs::create_directories(folder_, ec);
    const std::string replayPath = pathOf(entry.replay);
    ScoreTable updated = table_;
    const ScoreInsertion done = insertScore(updated, entry);
    // The replay first: the table never names a file that is not there.
    if (!writeFile(replayPath, text, problem)) {
        std::fprintf(err, "derivar: the score %s is not entered: %s\n", score.c_str(),
                     problem.c_str());
        return false;
    }
    if (!writeFile(tablePath(folder_), formatScoreTable(updated), problem)) {
        std::fprintf(err, "derivar: the score %s is not entered: %s\n", score.c_str(),
                     problem.c_str());
        fs::remove(replayPath, ec);
        return false;
    }
    table_ = std::move(updated);
    rank = done.rank;
    if (done.dropped) {
        fs::remove(pathOf(done.dropped->replay), ec);
    }
    return true;
}

std::string ScoreKeeper::pathOf(const std::string& name) const {
    return (fs::path(folder_) / name).string();
}

AttractText ScoreKeeper::attractText() const {
    AttractText text;
    if (last_) {
        text.lastGame = "SCORE " + std::to_string(last_->score);
        if (last_->rank > 0) {
            text.lastGame += " RANK " + std::to_string(last_->rank);
        }
    }
    for (std::size_t i = 0; i < table_.size(); ++i) {
        // Ranks right-aligned, so the scores of both columns line up.
        std::string row = std::to_string(i + 1) + ". " + std::to_string(table_[i].score);
        if (i + 1 < 10) {
            row.insert(0, 1, ' ');
        }
        text.table.push_back(std::move(row));
    }
    return text;
}

std::string todaysDate() {
    const std::time_t now = std::time(nullptr);
    char date[16] = "1970-01-01";
    // Main thread only: localtime's shared result is not shared with anyone.
    if (const std::tm* local = std::localtime(&now); local != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d", local);
    }
    return date;
}

int printScores(std::FILE* out, std::FILE* err) {
    const std::string folder = platform::dataFolder();
    if (folder.empty()) {
        std::fprintf(err, "derivar: no scores: the system names no home folder\n");
        return base::kFailure;
    }
    ScoreTable table;
    std::string error;
    if (!readScoresFile(folder, table, error)) {
        std::fprintf(err, "derivar: %s\n", error.c_str());
        return base::kFailure;
    }
    if (table.empty()) {
        std::fprintf(out, "No scores yet: the best ten games will be kept in %s\n",
                     tablePath(folder).c_str());
    } else {
        std::fprintf(out, "rank  score  date        seed        replay\n");
        for (std::size_t i = 0; i < table.size(); ++i) {
            const ScoreEntry& e = table[i];
            std::fprintf(out, "%4u  %5d  %s  %10u  %s\n", static_cast<unsigned>(i + 1),
                         static_cast<int>(e.score), e.date.c_str(), static_cast<unsigned>(e.seed),
                         (fs::path(folder) / e.replay).string().c_str());
        }
    }
    return base::finishOutput("derivar", base::kSuccess, out, err);
}

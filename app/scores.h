// The best scores, kept for the user between runs: the table
// (game/score_table.h) as scores.txt in the user's data folder
// (platform/user_folders.h), with the replay of each of its games beside it,
// so that derivar --replay plays any entry again.
//
// Every game played in the window is recorded in memory as it goes (not one
// watched with --replay). When a game ends and its score ranks, its replay
// is run headless and must end in the state the game ended in; then the
// replay file and the table are written, each whole or not at all (a
// temporary file renamed over the old one), and the replay of an entry that
// fell off the table is deleted. A table file that cannot be read, or holds
// anything but a table this game reads, is named on stderr and moved aside
// to NAME.bad (never written over), and the game goes on with an empty
// table.
//
// Main thread only, like the rest of the shell.
#pragma once

#include "game/replay_format.h"
#include "game/score_table.h"
#include "render/attract_screen.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The table file's name in the data folder.
inline constexpr const char* kScoresFileName = "scores.txt";

// The session as a replay in memory: the seed, every key change and the
// frame count, fed as ReplayRecorder is (app/replay.h).
class SessionLog {
  public:
    void begin(std::uint32_t seed);
    // A key change the handler applied to KeyState, stamped with the frame
    // that will read it first.
    void keyChanged(int vk, bool down);
    // After every game frame, once the rules have run. True when that frame
    // ended a game.
    bool frameStepped();
    // The session up to the frame drawn last, as a replay that ends there:
    // the game's state now is its end.
    Replay replayToNow() const;

  private:
    std::uint32_t seed_ = 0;
    std::vector<KeyEvent> events_;
    std::uint64_t frames_ = 0;
    bool wasPlaying_ = false;
};

// How the last game went, for the attract screen: its score and the rank it
// took (0: it did not enter the table).
struct GameResult {
    std::int32_t score = 0;
    int rank = 0;
};

// The table file in `folder` read as it is, for derivar --scores. No file
// reads as an empty table. False with `error` saying what is wrong when it
// cannot be read or is not a table this game reads.
bool readScoresFile(const std::string& folder, ScoreTable& table, std::string& error);

// The game's table: loaded at start, kept up to date as games end.
class ScoreKeeper {
  public:
    // Reads the table in `folder` (empty: the system names none, and nothing
    // is kept). A bad file is named on `err` and moved aside.
    void load(const std::string& folder, std::FILE* err);
    const ScoreTable& table() const { return table_; }
    const std::optional<GameResult>& lastGame() const { return last_; }

    // The game that ended with the last frame of `replay`, played on `date`
    // (YYYY-MM-DD): enters it in the table when it ranks and its replay
    // ends as the game did, saying on `err` what kept it out otherwise.
    // Returns the score and the rank it took.
    GameResult gameEnded(const Replay& replay, const std::string& date, std::FILE* err);

    // What the attract screen shows of it: the last game's score and rank,
    // and the table's rows.
    AttractText attractText() const;

  private:
    bool enter(ScoreEntry entry, const Replay& replay, int& rank, std::FILE* err);
    std::string pathOf(const std::string& name) const;

    std::string folder_;
    ScoreTable table_;
    std::optional<GameResult> last_;
    // Set when a bad table file could not be moved aside: it is never
    // written over, so nothing is entered until it is gone.
    bool blocked_ = false;
};

// Today's date on the local calendar, YYYY-MM-DD.
std::string todaysDate();

// derivar --scores: the table in the user's data folder on `out`, or that
// it is empty. Returns the exit status: 0, or 1 with the reason on `err`
// when there is no data folder or the file cannot be read as a table.
int printScores(std::FILE* out, std::FILE* err);

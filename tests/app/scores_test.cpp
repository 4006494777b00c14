// The table of best scores in its folder: games played through the real
// window handler enter it with replays that verify, a full table drops its
// last entry and that entry's replay, the table is replaced whole, a bad
// table file is named and moved aside and never written over, a replay that
// does not end as the game did keeps its score out, and derivar --scores.
#include "app/scores.h"
#include "app/shell.h"
#include "base/quote.h"
#include "game/game.h"
#include "game/replay_format.h"
#include "game/session.h"
#include "game/simulation.h"
#include "game_scene.h"
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::EventKind;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string captured(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

// A game played headlessly from `seed` to its end: F1, then the down arrow
// held until the well is full.
Replay playedGame(std::uint32_t seed) {
    Replay replay;
    replay.seed = seed;
    replay.events = {{1, kVkF1, true}, {2, kVkF1, false}, {2, kVkDown, true}};
    GameSession session;
    session.start(seed);
    std::size_t next = 0;
    std::uint64_t frame = 0;
    bool started = false;
    while (frame < 100000 && !(started && !game.playing)) {
        next = applyKeyEvents(replay.events, next, ++frame);
        session.step();
        started = started || game.playing;
    }
    replay.end = currentEnd(frame);
    return replay;
}

class ScoresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programStart();
        root = fs::path(testing::TempDir()) /
               ("derivar-scores-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        // A folder that does not exist yet: entering the first score makes it.
        folder = root / "derivar";
        fake_platform::state().dataFolder = folder.string();
        err = std::tmpfile();
        ASSERT_NE(err, nullptr);
    }
    void TearDown() override {
        std::fclose(err);
        fs::remove_all(root);
        programStart();
    }

    static void programStart() {
        fake_platform::reset();
        resetShellState();
        resetProgramState();
        sceneFramesDrawn = 0;
        scenePausedFramesDrawn = 0;
        sceneTracing = false;
        sceneAttractText = {};
    }

    static void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);
        }
    }
    static void key(int vk, bool down) {
        fake_platform::queueEvent(down ? EventKind::KeyDown : EventKind::KeyUp, vk);
    }

    // The shell plays `games` games, each to a full well with the down arrow
    // held, and quits. Returns the exit status; stderr in `stderrText`.
    int playGames(int games, std::uint32_t seed) {
        tick(3);
        key(kVkDown, true);
        for (int g = 0; g < games; ++g) {
            key(kVkF1, true);
            tick();
            key(kVkF1, false);
            // A game with every piece dropped fast fills the well in well
            // under 1500 frames.
            tick(1500);
        }
        key(kVkF12, true);
        GameOptions options;
        options.start = StartMode::Windowed;
        options.music = false;
        options.seed = seed;
        testing::internal::CaptureStderr();
        const int status = runGame(options);
        stderrText = testing::internal::GetCapturedStderr();
        return status;
    }

    ScoreTable tableOnDisk() const {
        ScoreTable table;
        std::string error;
        EXPECT_TRUE(readScoresFile(folder.string(), table, error)) << error;
        return table;
    }

    fs::path tableFile() const { return folder / kScoresFileName; }

    fs::path root, folder;
    std::FILE* err = nullptr;
    std::string stderrText;
};

TEST_F(ScoresTest, GamesPlayedInTheWindowEnterTheTableWithReplaysThatVerify) {
    ASSERT_EQ(playGames(3, 777), 0) << stderrText;
    EXPECT_EQ(stderrText, "");

    const ScoreTable table = tableOnDisk();
    ASSERT_EQ(table.size(), 3u) << readText(tableFile());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ScoreEntry& entry = table[i];
        SCOPED_TRACE(entry.replay);
        EXPECT_TRUE(isScoreDate(entry.date));
        EXPECT_EQ(entry.seed, 777u);
        Replay replay;
        std::string error;
        ASSERT_TRUE(readReplay(readText(folder / entry.replay), entry.replay, replay, error))
            << error;
        EXPECT_EQ(replay.end.score, entry.score);
        std::string difference;
        EXPECT_TRUE(verifyReplay(replay, true, nullptr, difference)) << difference;
    }
    // Three files: the table and a replay for each game, nothing left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);

    // The last game's replay is the whole session up to its end: the last
    // one to end has the most frames.
    Replay last;
    std::uint64_t mostFrames = 0;
    int lastRank = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        Replay replay;
        std::string error;
        ASSERT_TRUE(readReplay(readText(folder / table[i].replay), "r", replay, error));
        if (replay.end.frame > mostFrames) {
            mostFrames = replay.end.frame;
            last = replay;
            lastRank = static_cast<int>(i) + 1;
        }
    }
    EXPECT_EQ(sceneAttractText.lastGame,
              "SCORE " + std::to_string(last.end.score) + " RANK " + std::to_string(lastRank));
    ASSERT_EQ(sceneAttractText.table.size(), 3u);
    EXPECT_EQ(sceneAttractText.table[0], " 1. " + std::to_string(table[0].score));
}

TEST_F(ScoresTest, AFullTableDropsItsLastEntryAndItsReplayAndIsReplacedWhole) {
    fs::create_directories(folder);
    ScoreTable full;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "old" + std::to_string(i) + ".replay";
        full.push_back({1, "2026-01-01", 1, name});
        writeText(folder / name, "not read");
    }
    const std::string before = formatScoreTable(full);
    writeText(tableFile(), before);
    // A second name of the same file: a table written in place would change
    // it too; one written beside it and renamed over it does not.
    std::error_code linked;
    fs::create_hard_link(tableFile(), root / "link.txt", linked);

    ASSERT_EQ(playGames(1, 31), 0) << stderrText;
    const ScoreTable table = tableOnDisk();
    ASSERT_EQ(table.size(), 10u);
    EXPECT_GT(table[0].score, 1);
    EXPECT_TRUE(fs::exists(folder / table[0].replay));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table[i + 1].replay, "old" + std::to_string(i) + ".replay");
        EXPECT_TRUE(fs::exists(folder / table[i + 1].replay));
    }
    EXPECT_FALSE(fs::exists(folder / "old9.replay")) << "the dropped entry's replay stays";
    if (!linked) {
        EXPECT_EQ(readText(root / "link.txt"), before);
    }
    EXPECT_EQ(sceneAttractText.lastGame, "SCORE " + std::to_string(table[0].score) + " RANK 1");
}

TEST_F(ScoresTest, ABadTableIsNamedAndMovedAsideAndTheGameGoesOnWithAnEmptyOne) {
    struct Case {
        const char* what;
        std::string text; // written as the table file; empty: a folder in its place
        const char* error;
    };
    const Case cases[] = {
        {"garbage", "\x89PNG\r\n\x1a\n\x00\x01", ":1: not a score table"},
        {"a newer format", "# derivar scores 2\n5 2030-01-01 1 a.replay\n",
         ":1: format version 2 is newer than this game reads (1)"},
        {"a bad entry", "# derivar scores 1\n5 2026-12-13 1 ../a.replay\n",
         ":2: the replay '../a.replay' is not a file name ending in .replay"},
        {"not a file", "", "scores.txt: cannot read: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.text.empty()) {
            fs::create_directories(tableFile());
        } else {
            writeText(tableFile(), c.text);
        }
        // An older bad table is kept too: this one takes the next name.
        writeText(folder / "scores.txt.bad", "older");

        ScoreKeeper keeper;
        std::FILE* out = std::tmpfile();
        keeper.load(folder.string(), out);
        const std::string said = captured(out);
        std::fclose(out);
        const fs::path aside = folder / "scores.txt.2.bad";
        EXPECT_NE(said.find(c.error), std::string::npos) << said;
        // Messages name files as base/quote.h escapes them.
        EXPECT_NE(said.find("moved aside to '" + base::escaped(aside.string()) +
                            "', the game goes on with an empty score table"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(keeper.table().empty());
        EXPECT_FALSE(fs::exists(tableFile()));
        EXPECT_EQ(readText(folder / "scores.txt.bad"), "older");
        if (!c.text.empty()) {
            EXPECT_EQ(readText(aside), c.text);
        }
    }

    // The game starts and plays on with an empty table, and enters its score.
    writeText(tableFile(), "garbage\n");
    ASSERT_EQ(playGames(1, 99), 0) << stderrText;
    EXPECT_NE(stderrText.find("scores.txt:1: not a score table"), std::string::npos) << stderrText;
    EXPECT_EQ(tableOnDisk().size(), 1u);
    EXPECT_EQ(readText(folder / "scores.txt.3.bad"), "garbage\n");
}

TEST_F(ScoresTest, ABadTableThatCannotBeMovedAsideIsNeverWrittenOver) {
    fs::create_directories(folder);
    writeText(tableFile(), "garbage\n");
    for (int n = 1; n < 100; ++n) {
        const std::string number = n == 1 ? std::string() : std::to_string(n) + ".";
        writeText(folder / ("scores.txt." + number + "bad"), "");
    }
    ScoreKeeper keeper;
    keeper.load(folder.string(), err);
    EXPECT_NE(captured(err).find("it cannot be moved aside (every name up to "), std::string::npos)
        << captured(err);

    const GameResult result = keeper.gameEnded(playedGame(5), "2026-12-13", err);
    EXPECT_GT(result.score, 0);
    EXPECT_EQ(result.rank, 0);
    EXPECT_EQ(readText(tableFile()), "garbage\n");
    EXPECT_EQ(keeper.attractText().lastGame, "SCORE " + std::to_string(result.score));
}

TEST_F(ScoresTest, AScoreWhoseReplayDoesNotEndAsTheGameDidIsNotEntered) {
    ScoreKeeper keeper;
    keeper.load(folder.string(), err);
    Replay replay = playedGame(8);
    // The recording missed the fast drop: played back, the game goes slower.
    replay.events.pop_back();

    // The game in play is left as it stands.
    resetProgramState();
    seedRandom(4321);
    game.score = 17;
    KeyState[kVkLeft] = 1;
    const ProgramState before = saveProgramState();
    const GameResult result = keeper.gameEnded(replay, "2026-12-13", err);
    const ProgramState after = saveProgramState();
    EXPECT_EQ(after.random, before.random);
    EXPECT_EQ(after.keys, before.keys);
    EXPECT_EQ(after.game.score, 17);

    EXPECT_EQ(result.rank, 0);
    EXPECT_NE(captured(err).find("derivar: the score " + std::to_string(replay.end.score) +
                                 " is not entered: its replay does not end as the game did ("),
              std::string::npos)
        << captured(err);
    EXPECT_FALSE(fs::exists(folder)) << "nothing was written";

    // The same game, recorded whole, goes in.
    EXPECT_EQ(keeper.gameEnded(playedGame(8), "2026-12-13", err).rank, 1);
    EXPECT_EQ(tableOnDisk().size(), 1u);
}

TEST_F(ScoresTest, AReplayTooLargeToPlayBackKeepsItsScoreOut) {
    ScoreKeeper keeper;
    keeper.load(folder.string(), err);
    Replay replay = playedGame(8);
    // Presses of a key the game ignores, in its first frame: the game is the
    // same, but its replay is now larger than --replay reads.
    replay.events.insert(replay.events.begin(), 800000, KeyEvent{1, 0x41, true});
    EXPECT_EQ(keeper.gameEnded(replay, "2026-12-13", err).rank, 0);
    EXPECT_NE(captured(err).find(" is not entered: its replay would be larger than the 8 MiB a "
                                 "replay may hold"),
              std::string::npos)
        << captured(err);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ScoresTest, ScoresOptionPrintsTheTable) {
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(printScores(out, err), 0);
    EXPECT_EQ(captured(out),
              "No scores yet: the best ten games will be kept in " + tableFile().string() + "\n");

    fs::create_directories(folder);
    writeText(tableFile(), formatScoreTable({{1234, "2026-12-13", 4000000000u, "a.replay"},
                                             {56, "2026-12-01", 7, "b.replay"}}));
    std::fclose(out);
    out = std::tmpfile();
    EXPECT_EQ(printScores(out, err), 0);
    EXPECT_EQ(captured(out), "rank  score  date        seed        replay\n"
                             "   1   1234  2026-12-13  4000000000  " +
                                 (folder / "a.replay").string() +
                                 "\n"
                                 "   2     56  2026-12-01           7  " +
                                 (folder / "b.replay").string() + "\n");
    EXPECT_EQ(captured(err), "");

    // A bad table is named, and left where it is: only the game moves it.
    writeText(tableFile(), "# derivar scores 9\n");
    std::fclose(out);
    out = std::tmpfile();
    EXPECT_EQ(printScores(out, err), 1);
    EXPECT_EQ(captured(err), "derivar: " + base::escaped(tableFile().string()) +
                                 ":1: format version 9 is newer than this game reads (1)\n");
    EXPECT_TRUE(fs::exists(tableFile()));
    std::fclose(out);

    fake_platform::state().dataFolder.clear();
    out = std::tmpfile();
    EXPECT_EQ(printScores(out, err), 1);
    std::fclose(out);
}

} // namespace

// Recording and playing back through the real window handler and frame tick:
// the shell on the fake platform plays a real game (game_scene.cpp) and
// records it; the simulator, the derivar-sim program and the shell's own
// playback must all end where the game did.
#include "app/replay.h"
#include "app/shell.h"
#include "game/frame_line.h"
#include "game/game.h"
#include "game/replay_format.h"
#include "game/simulation.h"
#include "game_scene.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"

#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::EventKind;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Exit status of derivar-sim run with `args`, its output discarded.
int simStatus(const std::string& args) {
    const std::string discard = commandline::kWindows ? " >NUL 2>&1" : " >/dev/null 2>&1";
    return commandline::run(commandline::program(DERIVAR_SIM) + " " + args + discard);
}

// The simulator's trace of a replay: one line per frame.
std::vector<std::string> simulatorTrace(const Replay& replay) {
    std::vector<std::string> lines;
    std::FILE* out = std::tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return lines;
    }
    runSimulation(replay.seed, replay.end.frame, replay.events, false, out);
    std::rewind(out);
    char line[kMaxFrameLine];
    while (std::fgets(line, sizeof line, out)) {
        lines.emplace_back(line);
    }
    std::fclose(out);
    return lines;
}

// Whether two traces are the same, naming the first frame where they part.
testing::AssertionResult sameTrace(const std::vector<std::string>& got,
                                   const std::vector<std::string>& want) {
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return testing::AssertionFailure()
                   << "frame " << i + 1 << " differs:\n  got  " << got[i] << "  want " << want[i];
        }
    }
    if (got.size() != want.size()) {
        return testing::AssertionFailure() << got.size() << " frames, expected " << want.size();
    }
    return testing::AssertionSuccess();
}

struct Outcome {
    int status;
    std::string err;
};

class ReplayShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programStart();
        path = testing::TempDir() + "derivar-" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".replay";
        std::remove(path.c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        programStart();
    }

    // As at program start, between the runs of one test too.
    static void programStart() {
        fake_platform::reset();
        resetShellState();
        resetProgramState();
        sceneFramesDrawn = 0;
        scenePausedFramesDrawn = 0;
        sceneTracing = true;
        sceneTrace.clear();
    }

    static void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            fake_platform::queueEvent(EventKind::Timer, kFrameTimerId);
        }
    }
    void key(int vk, bool down) {
        fake_platform::queueEvent(down ? EventKind::KeyDown : EventKind::KeyUp, vk);
        ++keyChanges;
    }

    // A session as the handler sees it: F1, then a few thousand frames of
    // pseudo-random play with the down arrow held most of the time (so the
    // well fills and games are lost), moves and turns, auto-repeat (a second
    // key-down with no key-up between), changes sharing a gap between frames,
    // F1 now and then (starting the next game), a key the game ignores, a key
    // code outside the key state, stretches minimised, pauses; F12 at the end.
    void queueSession(int frames) {
        tick(5);
        key(kVkF1, true);
        tick();
        key(kVkF1, false);
        std::uint32_t r = 2024;
        bool downHeld = false;
        for (int t = 0; t < frames; ++t) {
            r = r * 1664525u + 1013904223u;
            switch ((r >> 24) % 16) {
            case 0:
                key(kVkLeft, true);
                key(kVkLeft, false);
                break;
            case 1:
                key(kVkRight, true);
                tick();
                key(kVkRight, true);
                key(kVkRight, false);
                break;
            case 2:
                key(kVkUp, true);
                tick();
                key(kVkUp, false);
                break;
            case 3:
            case 4:
            case 5:
                if (!downHeld) {
                    key(kVkDown, true);
                    downHeld = true;
                }
                break;
            case 6:
                if (downHeld) {
                    key(kVkDown, false);
                    downHeld = false;
                }
                break;
            case 7:
                key(kVkF1, true);
                tick();
                key(kVkF1, false);
                break;
            case 8:
                key(0x41, true);
                key(0x41, false);
                fake_platform::queueEvent(EventKind::KeyDown, 300); // no code: never recorded
                break;
            case 10:
                if (t % 3 == 0) {
                    // A pause, by P and then by losing the focus too: no
                    // game frames and nothing recorded until P again. (Between
                    // games neither pauses.)
                    fake_platform::queueEvent(EventKind::KeyDown, kVkP);
                    fake_platform::queueEvent(EventKind::KeyUp, kVkP);
                    tick(4);
                    fake_platform::queueEvent(EventKind::FocusLost);
                    tick(2);
                    fake_platform::queueEvent(EventKind::KeyDown, kVkP);
                    fake_platform::queueEvent(EventKind::KeyUp, kVkP);
                }
                break;
            case 9:
                if (t % 4 == 0) {
                    fake_platform::queueEvent(EventKind::Activate, 1);
                    tick(3);
                    key(kVkLeft, true);
                    fake_platform::queueEvent(EventKind::Activate, 0);
                }
                break;
            default:
                break;
            }
            tick();
        }
        key(kVkF12, true);
    }

    static Outcome run(GameOptions options) {
        options.start = StartMode::Windowed;
        options.music = false;
        testing::internal::CaptureStderr();
        const int status = runGame(options);
        return {status, testing::internal::GetCapturedStderr()};
    }

    Outcome record(std::optional<std::uint32_t> seed) {
        GameOptions options;
        options.recordPath = path;
        options.seed = seed;
        return run(options);
    }

    Replay readBack() const {
        Replay replay;
        std::string error;
        EXPECT_TRUE(readReplay(readText(path), path, replay, error)) << error;
        return replay;
    }

    std::string path;
    std::size_t keyChanges = 0;
};

TEST_F(ReplayShellTest, ASessionRecordedByTheShellEndsTheSameInTheSimulator) {
    queueSession(4000);
    const Outcome recorded = record(424242);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_GT(scenePausedFramesDrawn, 0) << "the session paused a game";
    const ReplayEnd live = currentEnd(static_cast<std::uint64_t>(sceneFramesDrawn));
    EXPECT_EQ(recorded.err, "derivar: recording ended at frame " +
                                std::to_string(sceneFramesDrawn) + ", score " +
                                std::to_string(game.score) + "\n");

    const Replay replay = readBack();
    EXPECT_EQ(replay.seed, 424242u);
    EXPECT_EQ(replay.end, live);
    ASSERT_EQ(replay.events.size(), keyChanges);
    // The F12 that quit came after the last frame.
    EXPECT_EQ(replay.events.back().vk, kVkF12);
    EXPECT_EQ(replay.events.back().frame, live.frame + 1);

    std::string difference;
    EXPECT_TRUE(verifyReplay(replay, true, nullptr, difference)) << difference;
    // Not only the end: every frame of the simulator is the frame the game drew.
    const std::vector<std::string> trace = simulatorTrace(replay);
    EXPECT_TRUE(sameTrace(trace, sceneTrace));

    // The session lost games and started new ones (it has no Escape, so
    // every end of a game was a full well).
    int gamesLost = 0, gamesStarted = 0;
    bool playing = false;
    for (const std::string& line : trace) {
        const bool now = line.find("\"playing\":1") != std::string::npos;
        gamesLost += playing && !now;
        gamesStarted += !playing && now;
        playing = now;
    }
    EXPECT_GE(gamesLost, 2);
    EXPECT_GE(gamesStarted, 3);
    EXPECT_GT(replay.end.score, 0);

    // The program agrees, and notices an end line that is not the game's.
    EXPECT_EQ(simStatus("--replay " + commandline::quoted(path) + " --verify"), 0);
    std::string text = readText(path);
    const std::size_t score = text.rfind(" score ") + 7;
    text.insert(score, "1");
    writeText(path, text);
    EXPECT_EQ(simStatus("--replay " + commandline::quoted(path) + " --verify"), 1);
}

TEST_F(ReplayShellTest, KeyChangesCarryTheFrameThatReadsThemFirst) {
    key(kVkF1, true); // before the first frame
    tick(3);
    // A tap inside one gap, and a code with no key: the release waits for
    // the frame after the one that read the key down.
    key(kVkLeft, true);
    key(kVkLeft, false);
    fake_platform::queueEvent(EventKind::KeyDown, -1);
    tick();
    fake_platform::queueEvent(EventKind::Activate, 1); // minimised: no frames
    tick(2);
    key(kVkUp, true);
    key(0xA5, false);
    fake_platform::queueEvent(EventKind::Activate, 0);
    tick();
    key(kVkF12, true); // quits: after the last frame
    const Outcome recorded = record(std::nullopt);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(sceneFramesDrawn, 5);
    // Without --seed the seed is the one the game took from the clock.
    EXPECT_EQ(readText(path), "# derivar replay 1\n"
                              "# seed " +
                                  std::to_string(shell.session.seed()) +
                                  "\n"
                                  "1 f1 down\n"
                                  "4 left down\n"
                                  "5 left up\n"
                                  "5 up down\n"
                                  "5 0xa5 up\n"
                                  "6 f12 down\n"
                                  "# end frame 5 score 0 board " +
                                  std::string(220, '0') + "\n");
}

TEST_F(ReplayShellTest, KeysStayBufferedUntilAGameEnds) {
    ReplayRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.begin(5);
    const std::string header = replayHeader(5);
    EXPECT_EQ(readText(path), header); // the header is on disk at once

    game.playing = true;
    std::string keys;
    for (int frame = 1; frame <= 200; ++frame) {
        const bool down = frame % 2 == 1;
        recorder.keyChanged(kVkLeft, down);
        recorder.frameDrawn();
        keys += keyLine({static_cast<std::uint64_t>(frame), kVkLeft, down});
    }
    // Two hundred frames and key changes later, nothing more was written.
    EXPECT_EQ(readText(path), header);

    game.playing = false; // the game ends in frame 201
    recorder.frameDrawn();
    const std::string afterGame = readText(path);
    EXPECT_EQ(afterGame, header + keys);

    recorder.frameDrawn(); // still in the attract state: no second flush needed
    ASSERT_TRUE(recorder.finish(error)) << error;
    EXPECT_EQ(readText(path), afterGame + endLine(currentEnd(202)));
}

TEST_F(ReplayShellTest, PlaybackFollowsTheRecordingIgnoresTheKeyboardAndQuitsAtItsEnd) {
    queueSession(4000);
    ASSERT_EQ(record(77).status, 0);
    const Replay replay = readBack();
    const std::vector<std::string> recordedTrace = sceneTrace;

    // A frame well into a game, where the watcher pauses the replay.
    std::uint64_t pauseAt = 300;
    while (pauseAt < recordedTrace.size() &&
           recordedTrace[pauseAt - 1].find("\"playing\":1") == std::string::npos) {
        ++pauseAt;
    }
    ASSERT_LT(pauseAt, recordedTrace.size());

    programStart();
    // One tick for each recorded frame and one to find the end, with the
    // player pressing keys all along: none of them counts. Pausing is the
    // watcher's own: ten ticks without a game frame.
    const int keys[] = {kVkLeft, kVkRight, kVkUp, kVkDown, kVkF1, 0x41};
    for (std::uint64_t frame = 0; frame <= replay.end.frame; ++frame) {
        if (frame == pauseAt) {
            fake_platform::queueEvent(EventKind::KeyDown, kVkP);
            tick(10);
            fake_platform::queueEvent(EventKind::KeyDown, kVkPause);
        }
        if (frame % 7 == 0) {
            const int vk = keys[(frame / 7) % 6];
            fake_platform::queueEvent(EventKind::KeyDown, vk);
            fake_platform::queueEvent(EventKind::KeyUp, vk);
            fake_platform::queueEvent(EventKind::KeyDown, vk);
        }
        tick();
    }
    GameOptions options;
    options.replayPath = path;
    const Outcome played = run(options);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(shell.session.seed(), 77u);
    EXPECT_EQ(static_cast<std::uint64_t>(sceneFramesDrawn), replay.end.frame);
    EXPECT_EQ(scenePausedFramesDrawn, 10);
    EXPECT_EQ(currentEnd(replay.end.frame), replay.end);
    EXPECT_TRUE(sameTrace(sceneTrace, recordedTrace));
    EXPECT_EQ(fake_platform::countCalls("postQuit 0"), 1);
    EXPECT_EQ(played.err, "derivar: replay ended at frame " + std::to_string(replay.end.frame) +
                              ", score " + std::to_string(replay.end.score) + ", as recorded\n");
}

TEST_F(ReplayShellTest, EscapeStopsThePlaybackAndHandsBackTheKeyboard) {
    queueSession(1500);
    ASSERT_EQ(record(77).status, 0);
    const Replay replay = readBack();
    // Where the recorded game stands at frame 60: in play, with pieces down.
    runSimulation(replay.seed, 60, replay.events, true, nullptr);
    ASSERT_TRUE(game.playing);
    ASSERT_GT(game.score, 0);
    const std::int32_t scoreAt60 = game.score;

    programStart();
    tick(60);
    fake_platform::queueEvent(EventKind::KeyDown, kVkEscape);
    tick(); // frame 61 reads Escape: back to the attract screen
    fake_platform::queueEvent(EventKind::KeyUp, kVkEscape);
    fake_platform::queueEvent(EventKind::KeyDown, kVkF1);
    tick(); // frame 62 reads F1: a game of the player's own
    fake_platform::queueEvent(EventKind::KeyUp, kVkF1);
    tick();
    fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
    GameOptions options;
    options.replayPath = path;
    const Outcome played = run(options);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(sceneFramesDrawn, 63);
    // A new game, one frame old, with none of the recorded keys held.
    EXPECT_TRUE(game.playing);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.board, Board{});
    EXPECT_EQ(KeyState[kVkDown], 0);
    EXPECT_EQ(played.err, "derivar: replay stopped at frame 60, score " +
                              std::to_string(scoreAt60) + " (the recording ends at frame " +
                              std::to_string(replay.end.frame) + ")\n");
}

TEST_F(ReplayShellTest, APlaybackThatEndsUnlikeItsRecordingExitsWithStatusOne) {
    queueSession(600);
    ASSERT_EQ(record(77).status, 0);
    const Replay replay = readBack();
    // The end line claims one point more than the game made.
    std::string text = readText(path);
    const std::size_t score = text.rfind(" score ") + 7;
    text.insert(score, "1");
    writeText(path, text);

    programStart();
    tick(static_cast<int>(replay.end.frame) + 1);
    GameOptions options;
    options.replayPath = path;
    const Outcome played = run(options);
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(static_cast<std::uint64_t>(sceneFramesDrawn), replay.end.frame);
    EXPECT_NE(played.err.find(", unlike the recording: score is "), std::string::npos)
        << played.err;
}

TEST_F(ReplayShellTest, F12QuitsThePlayback) {
    queueSession(300);
    ASSERT_EQ(record(77).status, 0);
    const Replay replay = readBack();

    programStart();
    tick(30);
    fake_platform::queueEvent(EventKind::KeyDown, kVkF12);
    GameOptions options;
    options.replayPath = path;
    const Outcome played = run(options);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(sceneFramesDrawn, 30);
    EXPECT_EQ(fake_platform::countCalls("postQuit 0"), 1);
    EXPECT_EQ(KeyState[kVkF12], 0); // the keyboard did not reach the game
    EXPECT_NE(played.err.find("derivar: replay stopped at frame 30, score "), std::string::npos)
        << played.err;
}

TEST_F(ReplayShellTest, AReplayThatCannotBePlayedIsRefusedBeforeAnythingOpens) {
    const std::string missing = path + ".missing";
    const struct {
        const char* what;
        std::optional<std::string> text; // nothing: no file at all
        std::string file;
        std::string message;
    } cases[] = {
        {"no such file", std::nullopt, missing,
         "derivar: " + missing + ": cannot open: No such file or directory\n"},
        {"a key script", "1 f1 down\n", path,
         "derivar: " + path +
             ":1: not a replay: the first line must be '# derivar replay 1', not '1 f1 down'\n"},
        {"cut short", "# derivar replay 1\n# seed 5\n3 f1 down\n3 f1", path,
         "derivar: " + path + ":4: expected 'FRAME KEY STATE', got '3 f1'\n"},
        {"a later version", "# derivar replay 2\n", path,
         "derivar: " + path +
             ":1: replay format version 2 is newer than this program reads "
             "(version 1)\n"},
        {"too large", "# derivar replay 1\n# seed 5\n" + std::string(kMaxReplayBytes, '\n'), path,
         "derivar: " + path + ": cannot read: larger than 8 MiB\n"},
        {"a directory", std::nullopt, testing::TempDir(),
         "derivar: " + testing::TempDir() + ": cannot read: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        programStart();
        if (c.text) {
            writeText(c.file, *c.text);
        }
        tick(3);
        GameOptions options;
        options.replayPath = c.file;
        const Outcome played = run(options);
        EXPECT_EQ(played.status, 1);
        EXPECT_EQ(played.err, c.message);
        EXPECT_TRUE(fake_platform::state().calls.empty()); // not even the display
        EXPECT_EQ(sceneFramesDrawn, 0);
    }
}

TEST_F(ReplayShellTest, ARecordingThatCannotBeMadeIsReportedBeforeTheWindow) {
    const std::string nowhere = testing::TempDir() + "no-such-folder/game.replay";
    GameOptions options;
    options.recordPath = nowhere;
    const Outcome recorded = run(options);
    EXPECT_EQ(recorded.status, 1);
    EXPECT_EQ(recorded.err, "derivar: " + nowhere + ": cannot record: No such file or directory\n");
    EXPECT_EQ(fake_platform::countCalls("createWindow"), 0);
    EXPECT_EQ(fake_platform::state().calls,
              (std::vector<std::string>{"openDisplay", "closeDisplay"}));
}

TEST_F(ReplayShellTest, ARecordingThatCannotBeWrittenFailsTheRun) {
    tick(3);
    key(kVkF1, true);
    tick();
    key(kVkF12, true);
    GameOptions options;
    options.recordPath = "/dev/full";
    const Outcome recorded = run(options);
    EXPECT_EQ(recorded.status, 1);
    EXPECT_EQ(recorded.err,
              "derivar: /dev/full: cannot write the recording: No space left on device\n");
    // The quit ran in full all the same.
    EXPECT_EQ(fake_platform::countCalls("unregisterWindowClass"), 1);
    EXPECT_EQ(fake_platform::countCalls("closeDisplay"), 1);
}

} // namespace

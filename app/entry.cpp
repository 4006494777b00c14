#include "app/hooks.h"
#include "app/replay.h"
#include "app/scores.h"
#include "app/shell.h"

#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "render/scene.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace {
// Runs the loop until the quit message; returns its code.
int messageLoop() {
    platform::Event event;
    for (;;) {
        int got = platform::getEvent(event);
        if (got == 0) {
            return event.a;
        }
        // A failed wait is simply tried again.
        if (got > 0) {
            handleEvent(event);
        }
    }
}

// The start question, unless the command line answered it. A question that
// cannot be shown at all is taken as "No": the screen mode is changed only
// when someone asked for it. Empty when the game was asked to quit instead
// of an answer.
std::optional<bool> wantFullscreen(StartMode start) {
    if (start != StartMode::Ask) {
        return start == StartMode::Fullscreen;
    }
    switch (platform::showMessageBox("Would You Like To Run In Fullscreen Mode?",
                                     "Start FullScreen?", platform::MessageButtons::YesNo,
                                     platform::MessageIcon::Question)) {
    case platform::MessageAnswer::No:
        return false;
    case platform::MessageAnswer::Failed:
        std::fprintf(stderr, "derivar: the full-screen question could not be shown, so the "
                             "game starts in a window (--fullscreen asks for the full screen)\n");
        return false;
    case platform::MessageAnswer::Quit:
        return std::nullopt;
    default:
        return true;
    }
}

// The seed of the game: the replay's, the one the command line chose, or
// else the calendar time in seconds (low 32 bits), read as the game starts.
std::uint32_t gameSeed(std::optional<std::uint32_t> chosen) {
    return chosen ? *chosen : static_cast<std::uint32_t>(std::time(nullptr));
}

// Starts the game once the window is up and hands the recording or the
// replay to the window handler; a game played, not watched, is kept in
// memory for the table of best scores.
void startSession(std::optional<std::uint32_t> seed, const GameOptions& options,
                  ReplayRecorder& recorder, ReplayPlayer& player, SessionLog& log,
                  ScoreKeeper& scores) {
    shell.session.start(gameSeed(seed));
    if (!options.recordPath.empty()) {
        recorder.begin(shell.session.seed());
        shell.recorder = &recorder;
    }
    if (!options.replayPath.empty()) {
        shell.replay = &player;
    } else {
        log.begin(shell.session.seed());
        shell.log = &log;
        shell.scores = &scores;
    }
}

// At quit, before anything is released: the recording gets its end line, and
// stderr one line on where the session ended. False when the recording could
// not be written or a replay ended unlike its recording.
bool finishSession(ReplayRecorder& recorder, ReplayPlayer& player) {
    bool ok = true;
    if (shell.recorder != nullptr) {
        std::string error;
        ok = recorder.finish(error);
        std::fprintf(stderr, "derivar: %s\n", ok ? recorder.summary().c_str() : error.c_str());
    }
    if (shell.replay != nullptr) {
        std::fprintf(stderr, "derivar: %s\n", player.summary().c_str());
        ok = ok && !player.endedUnlikeTheRecording();
    }
    shell.recorder = nullptr;
    shell.replay = nullptr;
    shell.log = nullptr;
    shell.scores = nullptr;
    return ok;
}
} // namespace

namespace {
// What one run of the game holds between its start and its end: the
// recording, the replay, the session's log for the table of best scores,
// and whether the music plays.
struct GameRun {
    ReplayRecorder recorder;
    ReplayPlayer player;
    SessionLog log;
    ScoreKeeper scores;
    bool music = false;
};
std::unique_ptr<GameRun> run;

// Ends a start that went no further, with `status`.
int endStart(int status) {
    run.reset();
    return status;
}
} // namespace

int beginGame(const GameOptions& options) {
    run = std::make_unique<GameRun>();
    // A replay is read whole before anything opens: a file that is not a
    // complete replay is refused, never played in part.
    std::string error;
    std::optional<std::uint32_t> seed = options.seed;
    if (!options.replayPath.empty()) {
        if (!run->player.load(options.replayPath, error)) {
            std::fprintf(stderr, "derivar: %s\n", error.c_str());
            return endStart(1);
        }
        seed = run->player.seed();
    }

    std::string detail;
    // Without a screen nobody can answer the start question: say so and stop
    // instead of waiting on a box that will never be seen.
    if (platform::openDisplay(detail) == platform::DisplayStatus::NoDisplay) {
        std::fprintf(stderr, "derivar: no display to open the game window on: %s\n",
                     detail.c_str());
        platform::closeDisplay();
        return endStart(1);
    }

    // The recording file is made before any window, so that a path that
    // cannot be written is reported at once.
    if (!options.recordPath.empty() && !run->recorder.open(options.recordPath, error)) {
        std::fprintf(stderr, "derivar: %s\n", error.c_str());
        platform::closeDisplay();
        return endStart(1);
    }

    // The table of best scores, between games on the attract screen; not
    // while a replay is watched, which enters no score.
    if (options.replayPath.empty()) {
        run->scores.load(platform::dataFolder(), stderr);
        setAttractText(run->scores.attractText());
    }

    shell.keyMap = options.keyMap;
    const std::optional<bool> fullscreen = wantFullscreen(options.start);
    if (!fullscreen) {
        // Asked to quit before anything was made: a normal quit.
        platform::closeDisplay();
        return endStart(0);
    }
    shell.fullscreen = *fullscreen;

    if (!createWindow(kWindowTitle, 800, 600, 32, shell.fullscreen)) {
        platform::closeDisplay();
        return endStart(shell.startDeclined ? 0 : 1);
    }
    startSession(seed, options, run->recorder, run->player, run->log, run->scores);
    platform::raisePriority();
    run->music = options.music;
    if (options.music) {
        startMusic(shell.window);
        // Should the display go away, the process ends without a way back to
        // the loop: the audio device is released on the way out all the same.
        platform::setDisplayLostHook(stopMusic);
    }
    return kGameRunning;
}

int endGame(int code) {
    if (!run) {
        return code;
    }
    if (!finishSession(run->recorder, run->player) && code == 0) {
        code = 1;
    }

    shutdownGame();
    if (run->music) {
        platform::setDisplayLostHook(nullptr);
        stopMusic();
    }
    killWindow();
    platform::closeDisplay();
    run.reset();
    return code;
}

int runGame(const GameOptions& options) {
    const int started = beginGame(options);
    if (started != kGameRunning) {
        return started;
    }
    return endGame(messageLoop());
}

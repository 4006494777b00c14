// The game in a web page. The page asks the start question, reads the URL's
// options and hands them over as a command line; this entry checks them one
// by one, so that a bad one is named on the page and left out while the game
// still starts, then starts the shell and gives the browser the loop: one
// call per animation frame handles the events waiting, the frame timer's
// ticks among them. Every session is recorded; the recording is offered as
// a download after every game that ends and at quit. The user's folders
// (the score table with its replays, the settings) live in the page's
// memory: the page fills them from its local storage before main() and
// keeps them there again after the game may have written to them (at the
// start, after every game that ends, at quit).
#include "app/options.h"
#include "app/scores.h"
#include "app/settings.h"
#include "app/shell.h"

#include "base/file.h"
#include "game/frame_line.h"
#include "game/replay_format.h"
#include "platform/events.h"
#include "platform/host_page.h"
#include "render/scene.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

ParsedOptions parse(const Arguments& arguments, std::FILE* err) {
    std::vector<char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    return parseGameOptions(static_cast<int>(argv.size()), argv.data(), stdout, err);
}

// The options as groups: each "--name" with the values that follow it.
std::vector<Arguments> optionGroups(int argc, char** argv) {
    std::vector<Arguments> groups;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (groups.empty() || argument.rfind("--", 0) == 0) {
            groups.emplace_back();
        }
        groups.back().push_back(argument);
    }
    return groups;
}

// Every group that parses alone is kept, the others are named on stderr
// (which the page shows). Should the kept ones still clash (a seed beside a
// replay), the later ones go until the rest parse.
GameOptions pageOptions(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "derivar";
    std::vector<Arguments> kept;
    for (const Arguments& group : optionGroups(argc, argv)) {
        Arguments alone{program};
        alone.insert(alone.end(), group.begin(), group.end());
        if (parse(alone, stderr).run) {
            kept.push_back(group);
        }
    }
    for (;;) {
        Arguments all{program};
        for (const Arguments& group : kept) {
            all.insert(all.end(), group.begin(), group.end());
        }
        const ParsedOptions parsed = parse(all, stderr);
        if (parsed.run || kept.empty()) {
            return parsed.options;
        }
        std::fprintf(stderr, "derivar: %s left out: it cannot go with the options before it\n",
                     kept.back().front().c_str());
        kept.pop_back();
    }
}

GameOptions options;
bool wasPlaying = false;
// Main-thread time spent in frame(), and the game frames stepped there: for
// the benchmark (derivar_frame_time()).
double frameMs = 0;
int gamesEnded = 0;

// The recording up to now with the end line a quit now would write: a
// complete replay of the session so far.
void offerGameSoFar() {
    std::string bytes;
    std::string error;
    if (options.recordPath.empty() || !base::readFile(options.recordPath, bytes, error)) {
        return;
    }
    bytes += endLine(currentEnd(shell.session.frames()));
    ++gamesEnded;
    const std::string path = "/derivar-game-" + std::to_string(gamesEnded) + ".replay";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) == 0 && written) {
        platform::offerDownload(path, "derivar-game-" + std::to_string(gamesEnded) + ".replay",
                                "The session up to the end of game " + std::to_string(gamesEnded));
    }
}

void quit(int code) {
    const int status = endGame(code);
    platform::keepUserFiles();
    if (!options.recordPath.empty()) {
        platform::offerDownload(options.recordPath, "derivar-session.replay", "The whole session");
    }
    platform::showSessionEnded(status == 0 ? "The game has ended."
                                           : "The game has ended with an error (see above).");
}

// One animation frame: every event waiting, then a look at whether a game
// ended in it. False once the session is over.
bool frame() {
    const std::uint64_t framesBefore = shell.session.frames();
    const auto began = std::chrono::steady_clock::now();
    struct Timed {
        std::chrono::steady_clock::time_point began;
        ~Timed() {
            frameMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                    .count();
        }
    } timed{began};
    platform::Event event;
    for (;;) {
        const int got = platform::pollEvent(event);
        if (got < 0) {
            break;
        }
        if (got == 0) {
            quit(event.a);
            return false;
        }
        handleEvent(event);
    }
    // Only the display frame's last picture is ever seen: it is drawn once,
    // however many game frames the timer stepped in this one.
    if (shell.session.frames() != framesBefore || shell.paused) {
        drawFrame(shell.session.picture(), shell.paused);
    }
    const bool playing = shell.session.state().playing;
    if (wasPlaying && !playing && shell.replay == nullptr) {
        platform::keepUserFiles();
        offerGameSoFar();
    }
    wasPlaying = playing;
    return true;
}

} // namespace

// For the page's tests: the game's state now as the trace line derivar-sim
// prints for the same frame.
extern "C" __attribute__((used, visibility("default"))) const char* derivar_state_line() {
    // The line and its end: the writer does not end it with a zero byte.
    static char line[kMaxFrameLine + 1];
    line[formatFrameLine(shell.session.frames(), line)] = '\0';
    return line;
}

// For the page, before main(): how the settings kept settle the start
// question: 0 they leave it to be asked, 1 windowed, 2 full screen. What
// is wrong in them is named once, by main().
extern "C" __attribute__((used, visibility("default"))) int derivar_start_setting() {
    std::FILE* quiet = std::fopen("/dev/null", "w");
    GameOptions settled;
    applySettings(loadSettings(quiet != nullptr ? quiet : stderr), settled);
    if (quiet != nullptr) {
        std::fclose(quiet);
    }
    switch (settled.start) {
    case StartMode::Ask:
        return 0;
    case StartMode::Windowed:
        return 1;
    case StartMode::Fullscreen:
        return 2;
    }
    return 0;
}

// For the benchmark: main-thread milliseconds spent handling the page's
// animation frames since the start (game steps, drawing, keys), and the
// game frames stepped meanwhile in `frames`.
extern "C" __attribute__((used, visibility("default"))) double derivar_frame_time(double* frames) {
    *frames = static_cast<double>(shell.session.frames());
    return frameMs;
}

int main(int argc, char** argv) {
    // The page's runtime starts with a umask that clears every permission
    // bit, so a file written whole through a temporary one (the score
    // table, the settings) would end up unreadable, to the game and to the
    // page that keeps it. Files get the modes a usual shell would give.
    ::umask(022);
    options = pageOptions(argc, argv);
    // The settings kept in the page's storage fill in what the URL left open.
    applySettings(loadSettings(stderr), options);
    // ?save-settings writes the settings file as the command line's option
    // does; the page has no other command to run, so the game starts after.
    if (options.saveSettings) {
        (void)saveSettings(options, stdout, stderr);
    }
    // ?scores prints the table of best scores as --scores does; the game
    // does not start.
    if (options.printScores) {
        const int status = printScores(stdout, stderr);
        platform::showSessionEnded(status == 0
                                       ? "The table of best scores is above."
                                       : "The table of best scores could not be read (see above).");
        return status;
    }
    shell.drawEachFrame = false;
    const int started = beginGame(options);
    // Loading the score table may have moved a bad one aside.
    platform::keepUserFiles();
    if (started != kGameRunning) {
        platform::showSessionEnded("The game could not start (see above).");
        return started;
    }
    platform::runFrames(frame);
    return 0;
}

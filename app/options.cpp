/*
 * Turns argv into a ParsedOptions. A base::Parser walks the long options declared below; each key
 * it hands back sets a field of the GameOptions or a local flag, and anything else it returns
 * (help, version or its own usage error) ends parsing through stop(). After the loop, stray
 * operands and options that exclude each other are refused as usage errors, and the two start
 * flags are folded into one StartMode. The result tells main whether to play and, if not, which
 * exit status to return.
 */
#include "app/options.h"

#include "base/command_line.h"
#include "base/numbers.h"
#include "base/quote.h"

#include <vector>

namespace {

constexpr const char* kProgram = "derivar";

// The text states behaviour kept elsewhere (beginGame's exit statuses, the settings and scores
// files, the replay keys), so a change there needs the same change here.
constexpr const char* kHelp =
    "Usage: derivar [OPTION]...\n"
    "A falling-block arcade game in a 3D well, with its own synthesized music.\n"
    "\n"
    "Without options the game asks whether to run full screen.\n"
    "  --windowed       play in an 800x600 window without asking\n"
    "  --fullscreen     play full screen at 800x600 without asking (when the\n"
    "                   screen refuses that mode, the game asks whether to use a\n"
    "                   window)\n"
    "  --no-music       play silent: the game opens no audio device\n"
    "  --seed N         draw the pieces from seed N (0..4294967295) instead of\n"
    "                   the clock: the same seed gives the same pieces\n"
    "  --record FILE    record the session to FILE as a replay: the seed, every\n"
    "                   key press and release, and the state at quit\n"
    "  --save-settings  write --windowed or --fullscreen (or the question),\n"
    "                   --no-music (or the music) and the keys of the settings\n"
    "                   file as the settings file, then exit\n"
    "  --replay FILE    play back a replay made with --record; the keyboard is\n"
    "                   ignored but for Esc (stop the replay and play on), P and\n"
    "                   Pause (pause it) and F12\n"
    "  --scores         print the ten best scores (rank, score, date, seed and\n"
    "                   the game's replay file, which --replay plays) and exit\n"
    "  -h, --help       print this help and exit\n"
    "      --version    print the version and exit\n"
    "\n"
    "--record and --replay exclude each other, and so do --seed and --replay.\n"
    "\n"
    "Settings: ~/.config/derivar/derivar.conf ($XDG_CONFIG_HOME/derivar; on\n"
    "Windows the application-data folder's derivar), plain 'key = value' lines:\n"
    "  fullscreen = ask | yes | no     music = on | off\n"
    "  left, right, turn, drop, start, end, pause = KEY[, KEY...]  more keys for\n"
    "  an action (letters, digits, Space, Return, arrows, F1-F10, or 0x41)\n"
    "The command line overrides them; a bad line is named on stderr and left\n"
    "out. The game writes the file only with --save-settings.\n"
    "\n"
    "Scores: the ten best games, each with its replay, in\n"
    "~/.local/share/derivar/scores.txt ($XDG_DATA_HOME/derivar; on Windows\n"
    "beside the settings). A file the game cannot read is named on stderr and\n"
    "moved aside to scores.txt.bad.\n"
    "\n"
    "Keys: F1 starts a game, Left and Right move the piece, Up turns it, Down\n"
    "(held) drops it fast, P or Pause pauses and goes on, Esc ends the game,\n"
    "F11 or Alt+Return switches between full screen and a window, F12 quits.\n"
    "A game controller plays too: d-pad or left stick to move and drop, d-pad up,\n"
    "A or B to turn, Start to start a game, Back to end it.\n"
    "\n"
    "Exit status: 0 after a normal quit (F12, closing the window, SIGINT or\n"
    "SIGTERM), 1 when there is no display to open the window on, the window\n"
    "cannot be made, the replay cannot be read or did not end as recorded, the\n"
    "recording cannot be written, or --scores cannot read the table, 2 for a\n"
    "bad command line.\n";

// The ids start at base::kLongOnly and follow one another, so each is a value the parser can
// report for a long option with no short letter; any other value from next() reaches the switch's
// default.
enum OptionId {
    kWindowed = base::kLongOnly,
    kFullscreen,
    kNoMusic,
    kSeed,
    kRecord,
    kReplay,
    kSaveSettings,
    kScores
};

// Parsing ends here without playing: help or version printed (status 0, or
// 1 when standard output could not take it), or a bad command line (2).
ParsedOptions stop(int status) {
    // The GameOptions are left at their defaults because main returns exitCode without reading
    // them when run is false.
    return {GameOptions{}, false, status};
}

} // namespace

// windowed and fullscreen are kept as local flags and only combined after the loop, so giving both
// is refused whatever their order.
ParsedOptions parseGameOptions(int argc, char** argv, std::FILE* out, std::FILE* err) {
    ParsedOptions parsed;
    GameOptions& options = parsed.options;
    bool windowed = false;
    bool fullscreen = false;
    // Each entry gives the id, the long name without its dashes, and whether it takes a value;
    // only seed, record and replay do, and their value is read through args.value().
    base::Parser args({kProgram, kProgram, kHelp, out, err}, argc, argv,
                      {{kWindowed, "windowed", false},
                       {kFullscreen, "fullscreen", false},
                       {kNoMusic, "no-music", false},
                       {kSeed, "seed", true},
                       {kRecord, "record", true},
                       {kReplay, "replay", true},
                       {kSaveSettings, "save-settings", false},
                       {kScores, "scores", false}},
                      true);
    // A repeated flag just sets its field again; a repeated --seed, --record or --replay keeps the
    // last value given.
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        switch (key) {
        case kWindowed:
            windowed = true;
            break;
        case kFullscreen:
            fullscreen = true;
            break;
        case kNoMusic:
            options.music = false;
            break;
        case kSaveSettings:
            options.saveSettings = true;
            break;
        case kScores:
            options.printScores = true;
            break;
        case kSeed: {
            // Read as a 64-bit integer so the whole unsigned range fits: "4294967295" is accepted,
            // while "4294967296" or "-1" fails and the message becomes "--seed " followed by the
            // reader's error.
            const base::Number<std::int64_t> seed = base::readInteger(args.value(), 0, UINT32_MAX);
            if (!seed.ok()) {
                return stop(args.usageError("--seed " + seed.error));
            }
            options.seed = static_cast<std::uint32_t>(seed.value);
            break;
        }
        case kRecord:
        case kReplay: {
            const char* name = key == kRecord ? "--record" : "--replay";
            // An empty name, as from an empty quoted argument, is refused here because an empty
            // path in GameOptions means no recording or no replay.
            if (*args.value() == '\0') {
                return stop(args.usageError(std::string(name) + " needs a file name"));
            }
            (key == kRecord ? options.recordPath : options.replayPath) = args.value();
            break;
        }
        // Help and version were printed by the parser; finishOutput turns the parser's status into
        // the exit status, 1 when standard output could not take the text.
        default:
            // Help, version or a usage error: what was printed must reach
            // standard output.
            return stop(base::finishOutput(kProgram, args.status(), out, err));
        }
    }
    // Only the first word that is not an option is named, quoted, in the error.
    const std::vector<std::string> operands = args.operands();
    if (!operands.empty()) {
        return stop(args.usageError("unexpected argument " + base::quoted(operands.front())));
    }
    if (windowed && fullscreen) {
        return stop(args.usageError("--windowed cannot be used with --fullscreen"));
    }
    // --seed with --record passes: startSession gives the chosen seed to the session, and the
    // recording's header takes it from there.
    if (!options.replayPath.empty()) {
        // The replay holds the seed; a session is recorded or played back.
        if (options.seed) {
            return stop(
                args.usageError("--seed cannot be used with --replay (the replay holds it)"));
        }
        if (!options.recordPath.empty()) {
            return stop(args.usageError("--record cannot be used with --replay"));
        }
    }
    // Neither flag gives Ask; both together were refused above, so the ternary's order does not
    // matter.
    options.start = windowed     ? StartMode::Windowed
                    : fullscreen ? StartMode::Fullscreen
                                 : StartMode::Ask;
    // run and exitCode keep their defaults here, true and 0.
    return parsed;
}

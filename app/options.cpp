#include "app/options.h"

#include "derivar_version.h"
#include "game/replay_format.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kProgram = "derivar";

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
    "  --replay FILE    play back a replay made with --record; the keyboard is\n"
    "                   ignored but for Esc (stop the replay and play on) and F12\n"
    "  -h, --help       print this help and exit\n"
    "      --version    print the version and exit\n"
    "\n"
    "--record and --replay exclude each other, and so do --seed and --replay.\n"
    "\n"
    "Keys: F1 starts a game, Left and Right move the piece, Up turns it, Down\n"
    "(held) drops it fast, Esc ends the game, F12 quits.\n"
    "\n"
    "Exit status: 0 after a normal quit, 1 when there is no display to open the\n"
    "window on, the replay cannot be read or the recording cannot be written,\n"
    "2 for a bad command line.\n";

enum OptionId { kWindowed = 256, kFullscreen, kNoMusic, kVersion, kSeed, kRecord, kReplay };

const option kOptions[] = {
    {"windowed", no_argument, nullptr, kWindowed},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"no-music", no_argument, nullptr, kNoMusic},
    {"seed", required_argument, nullptr, kSeed},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

ParsedOptions usageError(std::FILE* err, const char* problem, const char* argument) {
    std::fprintf(err, "%s: %s '%s'\nTry '%s --help' for more information.\n", kProgram, problem,
                 argument, kProgram);
    return {GameOptions{}, false, 2};
}

ParsedOptions finished(std::FILE* out, std::FILE* err, const char* text) {
    std::fputs(text, out);
    // A text that could not be written is not a success.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "%s: cannot write to standard output: %s\n", kProgram,
                     std::strerror(errno));
        return {GameOptions{}, false, 1};
    }
    return {GameOptions{}, false, 0};
}

// Whichever of the two comes second is the one refused.
constexpr const char* kSeedWithReplay =
    "--seed and --replay exclude each other (the replay holds its seed), got";

} // namespace

ParsedOptions parseGameOptions(int argc, char** argv, std::FILE* out, std::FILE* err) {
    ParsedOptions parsed;
    // getopt keeps its place in globals: start over on every call, and let
    // this function word the errors itself.
    optind = 0;
    opterr = 0;
    for (;;) {
        // Where the option that getopt_long is about to read sits, to name it
        // whole when it is refused.
        const int at = optind == 0 ? 1 : optind;
        const int id = getopt_long(argc, argv, "+:h", kOptions, nullptr);
        if (id == -1) {
            break;
        }
        switch (id) {
        case kWindowed:
        case kFullscreen: {
            const StartMode mode = id == kWindowed ? StartMode::Windowed : StartMode::Fullscreen;
            if (parsed.options.start != StartMode::Ask && parsed.options.start != mode) {
                return usageError(err, "--windowed and --fullscreen exclude each other, got",
                                  argv[at]);
            }
            parsed.options.start = mode;
            break;
        }
        case kNoMusic:
            parsed.options.music = false;
            break;
        case kSeed: {
            const std::optional<std::uint64_t> seed = readDecimal(optarg, UINT32_MAX);
            if (!seed) {
                return usageError(err, "--seed must be a whole number 0..4294967295, not", optarg);
            }
            if (!parsed.options.replayPath.empty()) {
                return usageError(err, kSeedWithReplay, argv[at]);
            }
            parsed.options.seed = static_cast<std::uint32_t>(*seed);
            break;
        }
        case kRecord:
        case kReplay: {
            const bool record = id == kRecord;
            if (*optarg == '\0') {
                return usageError(err, "a file name must follow", argv[at]);
            }
            if (!(record ? parsed.options.replayPath : parsed.options.recordPath).empty()) {
                return usageError(err, "--record and --replay exclude each other, got", argv[at]);
            }
            if (!record && parsed.options.seed) {
                return usageError(err, kSeedWithReplay, argv[at]);
            }
            (record ? parsed.options.recordPath : parsed.options.replayPath) = optarg;
            break;
        }
        case ':':
            return usageError(err, "a value must follow", argv[at]);
        case 'h':
            return finished(out, err, kHelp);
        case kVersion: {
            static char line[64];
            std::snprintf(line, sizeof line, "%s %s\n", kProgram, kDerivarVersion);
            return finished(out, err, line);
        }
        default:
            // An unknown option, or a value given to one that takes none
            // ("--windowed=1"): either way the argument is not understood.
            return usageError(err, "unknown option", at < argc ? argv[at] : "?");
        }
    }
    if (optind < argc) {
        return usageError(err, "unexpected argument", argv[optind]);
    }
    return parsed;
}

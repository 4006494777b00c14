#include "app/options.h"

#include "derivar_version.h"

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
    "  --windowed     play in an 800x600 window without asking\n"
    "  --fullscreen   play full screen at 800x600 without asking (when the screen\n"
    "                 refuses that mode, the game asks whether to use a window)\n"
    "  --no-music     play silent: the game opens no audio device\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Keys: F1 starts a game, Left and Right move the piece, Up turns it, Down\n"
    "(held) drops it fast, Esc ends the game, F12 quits.\n"
    "\n"
    "Exit status: 0 after a normal quit, 1 when there is no display to open the\n"
    "window on, 2 for a bad command line.\n";

enum OptionId { kWindowed = 256, kFullscreen, kNoMusic, kVersion };

const option kOptions[] = {
    {"windowed", no_argument, nullptr, kWindowed},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"no-music", no_argument, nullptr, kNoMusic},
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

// derivar-songc: compiles a song source into a module file.
#include "base/command_line.h"
#include "base/file.h"
#include "base/output.h"
#include "tools/songc/song_compiler.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The program name that prefixes every message and that runTool and the parser are given.
constexpr const char* kTool = "derivar-songc";

constexpr const char* kHelp =
    "usage: derivar-songc SOURCE -o MODULE [--v2 | --v3]\n"
    "\n"
    "Compiles a song source into module bytes: the image the game's music\n"
    "player loads, with the V.3 tag unless the source or an option asks for\n"
    "V.2. The song format is song-format.md (installed in\n"
    "/usr/share/doc/derivar/). A source is at most 4 MiB. Warnings (an unused\n"
    "pattern, for example) go to standard error and do not stop the compile.\n"
    "\n"
    "  -o MODULE     where to write the module; '-' is standard output\n"
    "  --v2, --v3    the synth-record layout, over the source's 'layout' line\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 module written; 1 the source cannot be read, is too large or\n"
    "has an error (the message names the line), the module cannot be written, or\n"
    "memory ran out; 2 bad usage.\n";

// The largest song in the game is 29 KB of source; 4 MiB holds every count
// the module allows (65535 steps and patterns, 255 tables) with room to
// spare, and bounds what a compile can cost.
constexpr std::size_t kMaxSourceBytes = std::size_t(4) << 20;

// The two long-only options take keys counted up from base::kLongOnly, so the loop below tells
// them apart from the 'o' key by value alone.
enum Key { kV2 = base::kLongOnly, kV3 };

int run(int argc, char** argv) {
    std::string output;
    bool haveOutput = false;
    // Declared leaves the choice to the source's 'layout' line; compileSong falls back to V3 when
    // neither the option nor the source names one.
    SongLayout layout = SongLayout::Declared;
    base::Parser args({kTool, kTool, kHelp}, argc, argv,
                      {{'o', nullptr, true}, {kV2, "v2", false}, {kV3, "v3", false}});
    // Each key is handled until kEnd; any key other than 'o', kV2 or kV3 ends the run at once with
    // the parser's status.
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        if (key == 'o') {
            output = args.value();
            haveOutput = true;
        } else if (key == kV2 || key == kV3) {
            const SongLayout chosen = key == kV2 ? SongLayout::V2 : SongLayout::V3;
            // Repeating one option is allowed: "--v2 --v2" keeps V2, while "--v2 --v3" is a usage
            // error.
            if (layout != SongLayout::Declared && layout != chosen) {
                return args.usageError("--v2 and --v3 exclude each other");
            }
            layout = chosen;
        } else {
            return args.status();
        }
    }
    // The checks run in this order, so a missing source is reported before a missing -o.
    const std::vector<std::string> operands = args.operands();
    if (operands.empty()) {
        return args.usageError("no source file");
    }
    if (operands.size() > 1) {
        return args.usageError("more than one source file");
    }
    if (!haveOutput) {
        return args.usageError("no output file (-o MODULE)");
    }
    const std::string& source = operands[0];

    std::string text, error;
    // The size limit goes to the read itself, so a larger file fails here with readFile's message
    // and is never compiled.
    if (!base::readFile(source, text, error, kMaxSourceBytes)) {
        return base::fail(kTool, error);
    }
    const CompileResult result = compileSong(text, layout, source);
    // compileSong fills warnings only on success, since it returns before copying them when a
    // SourceError is thrown; on failure only the error is printed.
    for (const std::string& w : result.warnings) {
        std::fprintf(stderr, "%s: %s\n", kTool, w.c_str());
    }
    if (!result.ok()) {
        return base::fail(kTool, result.error);
    }

    // The writer's return value is the exit status; an output of '-' is standard output.
    return base::writeWhole(kTool, output, result.module.data(), result.module.size());
}

} // namespace

int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

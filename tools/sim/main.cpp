// derivar-sim: runs the game core headless, frame by frame, and prints the
// state after every frame as one JSON line.
#include "tools/common/cli.h"
#include "tools/sim/sim.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kTool = "derivar-sim";

constexpr const char* kHelp =
    "usage: derivar-sim --seed N --frames F [--keys FILE] [--quiet]\n"
    "\n"
    "Runs the game from program start, seeded with N, for F frames and prints\n"
    "the game state after each frame as one JSON line on standard output.\n"
    "\n"
    "  --seed N      random seed, 0..4294967295\n"
    "  --frames F    number of frames to run, 0..1000000000\n"
    "  --keys FILE   key script of at most 8 MiB: lines of 'FRAME KEY STATE',\n"
    "                where FRAME counts from 1, KEY is left, right, up, down, esc,\n"
    "                f1, f12 or a virtual-key code such as 0x25, and STATE is down\n"
    "                or up; lines starting with # are comments\n"
    "  --quiet       print only the last frame's line\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Output: JSON lines, one object per frame with the fields frame, playing,\n"
    "score, speed, fall, row, column, rotation, shape, colour, pending,\n"
    "fastDrop, move, rotate and board (220 digits 0-7: the well's cells column\n"
    "by column from the left, each column from the top).\n"
    "\n"
    "Exit status: 0 done; 1 the key script cannot be read, is too large or has\n"
    "an error, the output cannot be written, or memory ran out; 2 bad usage.\n";

enum Key { kSeed = cli::kLongOnly, kFrames, kKeys, kQuiet };

bool parseCount(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

int run(int argc, char** argv) {
    bool haveSeed = false;
    bool haveFrames = false;
    bool quiet = false;
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;
    const char* keysPath = nullptr;

    cli::Parser args({kTool, kTool, kHelp}, argc, argv,
                     {{kSeed, "seed", true},
                      {kFrames, "frames", true},
                      {kKeys, "keys", true},
                      {kQuiet, "quiet", false}});
    for (int key; (key = args.next()) != cli::Parser::kEnd;) {
        const std::string value = args.value() != nullptr ? args.value() : "";
        switch (key) {
        case kSeed:
            if (!parseCount(value, 0xFFFFFFFFu, seed)) {
                return args.usageError("--seed must be an integer from 0 to 4294967295, got '" +
                                       value + "'");
            }
            haveSeed = true;
            break;
        case kFrames:
            if (!parseCount(value, kMaxFrames, frames)) {
                return args.usageError("--frames must be an integer from 0 to " +
                                       std::to_string(kMaxFrames) + ", got '" + value + "'");
            }
            haveFrames = true;
            break;
        case kKeys:
            keysPath = args.value();
            break;
        case kQuiet:
            quiet = true;
            break;
        default:
            return args.status();
        }
    }
    if (!args.operands().empty()) {
        return args.usageError("unexpected argument '" + args.operands().front() + "'");
    }
    if (!haveSeed) {
        return args.usageError("missing --seed");
    }
    if (!haveFrames) {
        return args.usageError("missing --frames");
    }

    std::vector<KeyEvent> events;
    if (keysPath) {
        std::string error;
        if (!loadKeyScript(keysPath, events, error)) {
            return cli::fail(kTool, error);
        }
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    runSimulation(static_cast<std::uint32_t>(seed), frames, events, quiet, stdout);
    return cli::kSuccess;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return cli::finishStdout(kTool, run(argc, argv));
    } catch (const std::bad_alloc&) {
        return cli::outOfMemory(kTool);
    }
}

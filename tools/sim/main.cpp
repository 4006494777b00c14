// derivar-sim: runs the game core headless, frame by frame, and prints the
// state after every frame as one JSON line.
#include "base/command_line.h"
#include "base/message.h"
#include "base/numbers.h"
#include "base/quote.h"
#include "game/simulation.h"
#include "tools/sim/sim.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Passed to base::runTool, to the parser and to every base::fail call, and printed before the
// verification message on standard error.
constexpr const char* kTool = "derivar-sim";

constexpr const char* kHelp =
    "usage: derivar-sim --seed N --frames F [--keys FILE] [--quiet]\n"
    "       derivar-sim --replay FILE [--quiet] [--verify]\n"
    "\n"
    "Runs the game from program start, seeded with N, for F frames (or as a\n"
    "replay says) and prints the game state after each frame as one JSON line\n"
    "on standard output.\n"
    "\n"
    "  --seed N       random seed, 0..4294967295\n"
    "  --frames F     number of frames to run, 0..1000000000\n"
    "  --keys FILE    key script of at most 8 MiB: lines of 'FRAME KEY STATE',\n"
    "                 where FRAME counts from 1, KEY is left, right, up, down, esc,\n"
    "                 f1, f12 or a virtual-key code in hexadecimal (0x25 or $25),\n"
    "                 and STATE is down or up; lines starting with # are comments\n"
    "  --replay FILE  run a replay recorded by 'derivar --record FILE' (at most\n"
    "                 8 MiB): its seed, its frames and its keys\n"
    "  --verify       with --replay: print the last frame's line, then compare the\n"
    "                 state with the one the recording ended in and say on\n"
    "                 standard error whether it is the same\n"
    "  --quiet        print only the last frame's line\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Output: JSON lines, one object per frame with the fields frame, playing,\n"
    "score, speed, fall, row, column, rotation, shape, colour, pending,\n"
    "fastDrop, move, rotate and board (220 digits 0-7: the well's cells column\n"
    "by column from the left, each column from the top).\n"
    "\n"
    "Exit status: 0 done (with --verify: the states are equal); 1 the key script\n"
    "or replay cannot be read, is too large or has an error, the replay ends in\n"
    "another state than recorded (the first difference is named), the output\n"
    "cannot be written, or memory ran out; 2 bad usage.\n";

// Keys the parser returns from next(), numbered upward from base::kLongOnly; the option table in
// run() ties each one to its long name and says whether it takes a value.
enum Key { kSeed = base::kLongOnly, kFrames, kKeys, kQuiet, kReplay, kVerify };

// Reads the value of option `name` as a whole number 0..max into `value`;
// false with `problem` set when it is not one.
bool parseCount(const char* name, const std::string& text, std::uint64_t max, std::uint64_t& value,
                std::string& problem) {
    // The bounds are checked by readInteger itself; 0xFFFFFFFF and kMaxFrames both fit in int64_t,
    // so max converts without loss, and the error reads like "--seed " followed by readInteger's
    // wording.
    const base::Number<std::int64_t> n = base::readInteger(text, 0, std::int64_t(max));
    if (!n.ok()) {
        problem = std::string(name) + " " + n.error;
        return false;
    }
    // n.value lies in 0..max here, so the conversion to unsigned keeps it unchanged.
    value = std::uint64_t(n.value);
    return true;
}

// One static buffer for full buffering of stdout, shared by both run paths; it must stay valid for
// as long as stdout uses it, which rules out a local array.
char outputBuffer[1 << 16];

// --replay: runs the recorded session; with `verify`, prints the last line and
// compares the state with the recording's end.
int runReplay(const char* path, bool quiet, bool verify) {
    Replay replay;
    std::string error;
    if (!loadReplay(path, replay, error)) {
        return base::fail(kTool, error);
    }
    // Set only after the replay has loaded and before anything is written to stdout, since setvbuf
    // has to come before any other operation on the stream.
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    if (!verify) {
        // Without --verify the replay is simply run: its seed, its recorded last frame as the
        // frame count, and its key events.
        runSimulation(replay.seed, replay.end.frame, replay.events, quiet, stdout);
        return base::kSuccess;
    }
    std::string difference;
    // On a mismatch `difference` names the first field that differs, and the error points at the
    // replay's end line.
    if (!verifyReplay(replay, true, stdout, difference)) {
        return base::fail(kTool,
                          base::fileProblem(path, replay.endLine,
                                            "the replay does not end as recorded: " + difference));
    }
    // The success note goes to standard error so that standard output carries only the JSON line.
    std::fprintf(stderr, "%s: %s\n", kTool,
                 base::fileProblem(path, "verified: the replay ends as recorded, at frame " +
                                             std::to_string(replay.end.frame) + ", score " +
                                             std::to_string(replay.end.score))
                     .c_str());
    return base::kSuccess;
}

// Collects all options first and checks their combinations only afterwards, so the order on the
// command line does not matter; a repeated option simply overwrites the earlier value.
int run(int argc, char** argv) {
    bool haveSeed = false;
    bool haveFrames = false;
    bool quiet = false;
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;
    const char* keysPath = nullptr;
    const char* replayPath = nullptr;
    bool verify = false;

    base::Parser args({kTool, kTool, kHelp}, argc, argv,
                      {{kSeed, "seed", true},
                       {kFrames, "frames", true},
                       {kKeys, "keys", true},
                       {kQuiet, "quiet", false},
                       {kReplay, "replay", true},
                       {kVerify, "verify", false}});
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        // Options without a value give a null value(), read here as an empty string.
        const std::string value = args.value() != nullptr ? args.value() : "";
        std::string problem;
        switch (key) {
        case kSeed:
            // The seed must fit 32 bits, which keeps the later cast to uint32_t exact.
            if (!parseCount("--seed", value, 0xFFFFFFFFu, seed, problem)) {
                return args.usageError(problem);
            }
            haveSeed = true;
            break;
        case kFrames:
            if (!parseCount("--frames", value, kMaxFrames, frames, problem)) {
                return args.usageError(problem);
            }
            haveFrames = true;
            break;
        case kKeys:
            keysPath = args.value();
            break;
        case kQuiet:
            quiet = true;
            break;
        case kReplay:
            replayPath = args.value();
            break;
        case kVerify:
            verify = true;
            break;
        // Any other key the parser returns, such as help, version or a parse error, ends the run
        // with the parser's own status.
        default:
            return args.status();
        }
    }
    if (!args.operands().empty()) {
        return args.usageError("unexpected argument " + base::quoted(args.operands().front()));
    }
    // With --replay only --quiet and --verify may be given as well; each of the others, if
    // present, is reported by name.
    if (replayPath) {
        // The replay holds the seed, the frame count and the keys.
        for (const auto& [given, name] :
             {std::pair{haveSeed, "--seed"}, std::pair{haveFrames, "--frames"},
              std::pair{keysPath != nullptr, "--keys"}}) {
            if (given) {
                return args.usageError(std::string(name) +
                                       " cannot be used with --replay (the replay holds it)");
            }
        }
        return runReplay(replayPath, quiet, verify);
    }
    // From here on this is a plain run, which needs both --seed and --frames.
    if (verify) {
        return args.usageError("--verify checks a replay: it needs --replay FILE");
    }
    if (!haveSeed) {
        return args.usageError("missing --seed");
    }
    if (!haveFrames) {
        return args.usageError("missing --frames");
    }

    // Stays empty when no --keys file is given.
    std::vector<KeyEvent> events;
    if (keysPath) {
        std::string error;
        if (!loadKeyScript(keysPath, events, error)) {
            return base::fail(kTool, error);
        }
    }

    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // Frames run from program start up to `frames`; each frame prints a line unless quiet is set.
    runSimulation(static_cast<std::uint32_t>(seed), frames, events, quiet, stdout);
    return base::kSuccess;
}

} // namespace

int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

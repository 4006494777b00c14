// derivar-sim: runs the game core headless, frame by frame, and prints the
// state after every frame as one JSON line.
#include "tools/sim/sim.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: derivar-sim --seed N --frames F [--keys FILE] [--quiet]\n"
    "\n"
    "Runs the game from program start, seeded with N, for F frames and prints\n"
    "the game state after each frame as one JSON line.\n"
    "\n"
    "  --seed N      random seed, 0..4294967295\n"
    "  --frames F    number of frames to run, 0 or more\n"
    "  --keys FILE   key script: lines of 'FRAME KEY STATE', where FRAME counts\n"
    "                from 1, KEY is left, right, up, down, esc, f1, f12 or a\n"
    "                virtual-key code such as 0x25, and STATE is down or up;\n"
    "                lines starting with # are comments\n"
    "  --quiet       print only the last frame's line\n"
    "  --help        print this text\n";

constexpr int kBadInput = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "derivar-sim: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'derivar-sim --help'.\n");
    return kBadInput;
}

bool parseCount(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

} // namespace

int main(int argc, char** argv) {
    bool haveSeed = false;
    bool haveFrames = false;
    bool quiet = false;
    std::uint64_t seed = 0;
    std::uint64_t frames = 0;
    const char* keysPath = nullptr;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (arg != "--seed" && arg != "--frames" && arg != "--keys") {
            return fail("unknown option '" + std::string(arg) + "'");
        }
        if (i + 1 == argc) {
            return fail(std::string(arg) + " needs a value");
        }
        const std::string_view value = argv[++i];
        if (arg == "--seed") {
            if (!parseCount(value, 0xFFFFFFFFu, seed)) {
                return fail("--seed must be an integer from 0 to 4294967295, got '" +
                            std::string(value) + "'");
            }
            haveSeed = true;
        } else if (arg == "--frames") {
            if (!parseCount(value, UINT64_MAX, frames)) {
                return fail("--frames must be a non-negative integer, got '" + std::string(value) +
                            "'");
            }
            haveFrames = true;
        } else {
            keysPath = argv[i];
        }
    }
    if (!haveSeed) {
        return fail("missing --seed");
    }
    if (!haveFrames) {
        return fail("missing --frames");
    }

    std::vector<KeyEvent> events;
    if (keysPath) {
        std::string error;
        if (!loadKeyScript(keysPath, events, error)) {
            std::fprintf(stderr, "derivar-sim: %s\n", error.c_str());
            return kBadInput;
        }
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    runSimulation(static_cast<std::uint32_t>(seed), frames, events, quiet, stdout);
    if (std::fflush(stdout) != 0) {
        std::perror("derivar-sim: writing the trace");
        return 1;
    }
    return 0;
}

// The headless simulator's parts: the key script, the run loop and the trace
// line. derivar-sim's main() and the speed benchmark share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

// One key change, applied to KeyState before frame `frame`'s gameFrame().
struct KeyEvent {
    std::uint64_t frame; // 1-based
    std::uint8_t vk;     // virtual-key code
    bool down;
};

// Reads a key script: one "FRAME KEY STATE" per line, '#' starts a comment
// line, blank lines are skipped, frames never decrease. `name` is used in
// messages. On a bad line returns false with `error` = "name:line: what".
bool parseKeyScript(std::istream& in, const std::string& name, std::vector<KeyEvent>& events,
                    std::string& error);
// The largest key script read: 8 MiB is about half a million lines, a key
// change on every frame for two hours of play at one frame per 15 ms.
inline constexpr std::size_t kMaxKeyScriptBytes = std::size_t(8) << 20;
// Reads and parses the file at `path`; a file that cannot be read or is
// larger than kMaxKeyScriptBytes is an error too.
bool loadKeyScript(const std::string& path, std::vector<KeyEvent>& events, std::string& error);

// The most frames one run may ask for. A game in play runs at about 26
// million frames a second here with --quiet, so this many take well under a
// minute (and would take 173 days of play at one frame per 15 ms); a limit
// keeps the frame counter far from wrapping and a typo from running forever.
inline constexpr std::uint64_t kMaxFrames = 1'000'000'000;

// Longest line formatFrameLine() writes, newline included.
inline constexpr std::size_t kMaxFrameLine = 512;
// Writes the JSON trace line of the current game state after frame `frame`,
// newline included, into `out` (kMaxFrameLine bytes); returns its length.
std::size_t formatFrameLine(std::uint64_t frame, char* out);

// Starts from the program-start state, seeds and resets the game as scene
// set-up does, then runs `frames` frames applying `events`. Every frame's line
// goes to `out`, or with `quiet` only the last one; `out` may be null.
void runSimulation(std::uint32_t seed, std::uint64_t frames, const std::vector<KeyEvent>& events,
                   bool quiet, std::FILE* out);

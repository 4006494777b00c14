// The headless simulator's parts: the key script, the run loop and the trace
// line. derivar-sim's main() and the speed benchmark share them.
#pragma once

#include "game/replay_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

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
// It is the largest frame a key line may name, in a key script or a replay.
inline constexpr std::uint64_t kMaxFrames = kMaxKeyFrame;

// Longest line formatFrameLine() writes, newline included.
inline constexpr std::size_t kMaxFrameLine = 512;
// Writes the JSON trace line of the current game state after frame `frame`,
// newline included, into `out` (kMaxFrameLine bytes); returns its length.
std::size_t formatFrameLine(std::uint64_t frame, char* out);

// Starts a game session from `seed` as the game does, then runs `frames`
// frames applying `events`. Every frame's line goes to `out`, or with `quiet`
// only the last one; `out` may be null.
void runSimulation(std::uint32_t seed, std::uint64_t frames, const std::vector<KeyEvent>& events,
                   bool quiet, std::FILE* out);

// Reads the replay file at `path` (at most kMaxReplayBytes); on failure
// returns false with `error` = "cannot open 'PATH': ..." or
// "PATH:LINE: what" (game/replay_format.h).
bool loadReplay(const std::string& path, Replay& replay, std::string& error);

// Runs a replay as the game played it: from its seed, for the frames it
// recorded, with its key changes. Lines go to `out` as runSimulation() writes
// them. Afterwards compares the game's state with the replay's end line:
// true when they are equal, else false with `difference` naming the first
// one ("score is 55, the recording says 57").
bool verifyReplay(const Replay& replay, bool quiet, std::FILE* out, std::string& difference);

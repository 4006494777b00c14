// The headless simulator's parts: loading key scripts and replays, and the
// run loop. derivar-sim's main() and the speed benchmark share them. The key
// script's reader (game/key_script.h) and the trace line (game/frame_line.h)
// are the game's.
#pragma once

#include "game/frame_line.h"
#include "game/key_script.h"
#include "game/replay_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads and parses the key script at `path` (readKeyScript()); a file that
// cannot be read or is larger than kMaxKeyScriptBytes is an error too.
bool loadKeyScript(const std::string& path, std::vector<KeyEvent>& events, std::string& error);

// The most frames one run may ask for. A game in play runs at about 26
// million frames a second here with --quiet, so this many take well under a
// minute (and would take 173 days of play at one frame per 15 ms); a limit
// keeps the frame counter far from wrapping and a typo from running forever.
// It is the largest frame a key line may name, in a key script or a replay.
inline constexpr std::uint64_t kMaxFrames = kMaxKeyFrame;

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

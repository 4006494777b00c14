// derivar-sim's files: key scripts and replays read from disk. What it runs
// them on is the game's: the key script's reader (game/key_script.h), the
// replay format (game/replay_format.h), the run loop (game/simulation.h) and
// the trace line (game/frame_line.h).
#pragma once

#include "game/key_script.h"
#include "game/replay_format.h"

#include <cstdint>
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

// Reads the replay file at `path` (at most kMaxReplayBytes); on failure
// returns false with `error` = "cannot open 'PATH': ..." or
// "PATH:LINE: what" (game/replay_format.h).
bool loadReplay(const std::string& path, Replay& replay, std::string& error);

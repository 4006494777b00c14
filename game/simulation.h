// The game run headless: a session from a seed, stepped frame by frame with
// recorded key changes, its state traced as JSON lines (frame_line.h). This
// is the reference path derivar-sim prints and the replay tests compare the
// shell's recordings against.
#pragma once

#include "game/key_script.h"
#include "game/replay_format.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Starts a game session from `seed` as the game does, then runs `frames`
// frames applying `events`. Every frame's line goes to `out`, or with `quiet`
// only the last one; `out` may be null.
void runSimulation(std::uint32_t seed, std::uint64_t frames, const std::vector<KeyEvent>& events,
                   bool quiet, std::FILE* out);

// Runs a replay as the game played it: from its seed, for the frames it
// recorded, with its key changes. Lines go to `out` as runSimulation() writes
// them. Afterwards compares the game's state with the replay's end line:
// true when they are equal, else false with `difference` naming the first
// one ("score is 55, the recording says 57").
bool verifyReplay(const Replay& replay, bool quiet, std::FILE* out, std::string& difference);

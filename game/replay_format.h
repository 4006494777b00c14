// The replay file: a whole session of the game as the seed its random draws
// started from, every key change the window handler saw, and the state the
// session ended in. The game writes it (derivar --record) and plays it back
// (derivar --replay); derivar-sim runs and checks it (--replay, --verify).
//
//   # derivar replay 1
//   # seed 1700000000
//   31 f1 down
//   33 f1 up
//   40 0x41 down
//   # end frame 4123 score 57 board 000...000
//
// Line 1 names the format and its version, line 2 the seed (0..4294967295).
// Then come key lines, "FRAME KEY STATE", read as a key script reads them
// (key_script.h): FRAME is the number of the frame that first read the
// change. The last line gives the frame count at exit (keys handled after the
// last frame carry the next number), the score and the board: 220 digits 0-7,
// one per cell in the board's byte order (column by column from the left,
// each from the top).
// Other lines starting with '#' are comments; blank lines are skipped. A
// UTF-8 byte-order mark before the first line is skipped.
//
// The header and the end line are comments to a key script, so a replay is
// also a key script that derivar-sim --keys reads as it is.
//
// Plain C++: no platform, no I/O. Both the game and the simulator read and
// write replays through this file only.
#pragma once

#include "game/game.h"
#include "game/key_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The version this program writes and the newest it reads.
inline constexpr std::uint64_t kReplayFormatVersion = 1;

// The largest replay read: 8 MiB is about half a million key lines, hours
// of the busiest play.
inline constexpr std::size_t kMaxReplayBytes = std::size_t(8) << 20;

// How a recorded session ended: frames drawn, score and board after the last.
struct ReplayEnd {
    std::uint64_t frame = 0;
    std::int32_t score = 0;
    Board board{};
    bool operator==(const ReplayEnd&) const = default;
};

struct Replay {
    std::uint32_t seed = 0;
    std::vector<KeyEvent> events; // in file order, frames never decreasing
    ReplayEnd end;                // its frame at most kMaxKeyFrame - 1, so the keys after it fit
    std::uint64_t endLine = 0;    // line number of the end line, for messages
};

// The two header lines, newline included.
std::string replayHeader(std::uint32_t seed);
// The end line, newline included.
std::string endLine(const ReplayEnd& end);

// Reads a whole replay. `name` (the file's) starts every message. On any
// fault returns false with `error` = "name:LINE: what" (base::fileProblem): a first line that is
// not a replay header or names a newer version, a missing or bad seed line,
// a key line that does not parse or goes back in frames, an end line that is
// malformed or comes before a recorded key, anything but blank lines after
// the end line, and no end line at all (a recording cut short). `replay` is
// only meaningful when it returns true.
bool readReplay(std::string_view text, const std::string& name, Replay& replay, std::string& error);

// The game's state now, as an end line records it after `frame` frames.
ReplayEnd currentEnd(std::uint64_t frame);
// The first difference between a recorded end and a replayed one, in the
// order frame, score, board cells (in byte order); empty when equal. Reads
// "score 55, the recording says 57".
std::string endDifference(const ReplayEnd& recorded, const ReplayEnd& replayed);

// The game's state after a frame as one JSON line: the trace that
// derivar-sim prints and that the golden traces, the replay tests and the
// shell's scene tests compare. One writer, so a trace from any of them reads
// the same.
//
//   {"frame":42,"playing":1,"score":57,"speed":0.5,"fall":-0.25,"row":21,
//    "column":7,"rotation":3,"shape":5,"colour":6,"pending":13,"fastDrop":1,
//    "move":-1,"rotate":1,"board":"000...000"}
//
// Floats are printed with printf's %.9g of the value widened to double, so
// they read back to the same float; the board is 220 digits 0-7 in its byte
// order (column by column from the left, each from the top).
#pragma once

#include <cstddef>
#include <cstdint>

// Longest line formatFrameLine() writes, newline included.
inline constexpr std::size_t kMaxFrameLine = 512;

// Writes the JSON trace line of the current game state after frame `frame`,
// newline included, into `out` (kMaxFrameLine bytes); returns its length.
std::size_t formatFrameLine(std::uint64_t frame, char* out);

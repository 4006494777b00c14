// The scene for the replay tests: no GL, but the game's own set-up and frame,
// so that the shell on the fake platform plays a real game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frames drawn since the last reset (drawFrame() calls).
extern int sceneFramesDrawn;
// While set, drawFrame() appends the game's state after each frame to
// sceneTrace, as derivar-sim's trace line of that frame.
extern bool sceneTracing;
extern std::vector<std::string> sceneTrace;
// What initScene() seeds with when the shell chose no seed: a fixed stand-in
// for the clock's seconds.
inline constexpr std::uint32_t kClockStandIn = 1700000000u;

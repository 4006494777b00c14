// The scene for the replay tests: no GL. The shell steps its real game
// session and hands each frame here, where the game's state after it is
// written down, so that the shell on the fake platform plays a real game
// whose every frame can be compared with the simulator's.
#pragma once

#include "render/attract_screen.h"

#include <string>
#include <vector>

// Game frames and paused frames drawn since the last reset.
extern int sceneFramesDrawn;
extern int scenePausedFramesDrawn;
// While set, drawFrame() appends the game's state after each game frame to
// sceneTrace, as derivar-sim's trace line of that frame.
extern bool sceneTracing;
extern std::vector<std::string> sceneTrace;
// What the shell last handed for the attract screen (setAttractText()).
extern AttractText sceneAttractText;

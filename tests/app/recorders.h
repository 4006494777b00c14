// Controls of the recording scene (recorders.cpp).
#pragma once

#include "render/scene.h"

// What the recording initScene() reports.
extern bool initSceneResult;
// The swap control the shell bound last.
extern SwapControl boundSwapControl;
// The seed the shell chose for the scene last.
extern std::optional<std::uint32_t> chosenSceneSeed;

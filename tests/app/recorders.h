// Controls of the recording scene (recorders.cpp).
#pragma once

#include "render/scene.h"

// What the recording initScene() reports.
extern bool initSceneResult;
// The swap control the shell bound last.
extern SwapControl boundSwapControl;

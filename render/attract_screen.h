// The attract screen shown over the well between games: the bouncing title,
// two credit lines and the blinking coin prompt, drawn with the texture font.
// Window thread only.
#pragma once

#include <cstdint>

// Draws the attract screen over the well and advances its animation.
void drawAttractScreen();

#include "render/attract_screen.h"

// Placeholder until the texture font lands: the attract screen draws nothing.
void drawAttractScreen() {}

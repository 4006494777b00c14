#include "app/hooks.h"

// The game lives in plain globals and holds nothing that needs releasing.
void shutdownGame() {}

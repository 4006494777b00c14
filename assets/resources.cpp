#include "assets/resources.h"

// No asset is embedded yet: every lookup finds nothing.
EmbeddedResource findResource(int) { return {}; }

EmbeddedResource embeddedSong() { return {}; }

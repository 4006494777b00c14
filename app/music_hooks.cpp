#include "app/hooks.h"

// The music is not wired into the game yet: starting and stopping it do
// nothing until the audio output and the player thread exist.
void startMusic(platform::Window*) {}

void stopMusic() {}

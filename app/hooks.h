// What the shell calls outside itself at start and quit, besides the scene.
#pragma once

#include "platform/video.h"

// Starts the music for the window; called once the window is up.
void startMusic(platform::Window* window);
// Stops the music; called on quit before the window is torn down.
void stopMusic();
// The game's shutdown hook, called first on quit.
void shutdownGame();

// The process-level music: the song module made over the bytes embedded in
// the executable, and the player that streams it to the audio device. The
// shell starts it once the window is up and stops it on quit, before the
// window goes (app/music_hooks.cpp). Window thread only.
#pragma once

#include "assets/resources.h"
#include "platform/audio_device.h"

class SongModule;
class TunePlayer;

// Stops any music first, then loads `module` (a copy: loading changes the
// bytes) and starts a stereo player on `audio`. A module that does not load
// shows "No RV module" and no player is made; a player that does not start
// shows "Direct-X error" and stays, silent, until stopMusicPlayer(). Either
// way the game goes on. On a system whose device pulls from the ring (a
// browser) the player has no worker: the device's callback pumps it.
void startMusicPlayer(platform::AudioSystem& audio, EmbeddedResource module);
// Stops and releases the player (worker joined, timer killed, device
// released), then the song. Prints the device's underrun count on stderr
// when it is not zero. Safe to repeat.
void stopMusicPlayer();

// The current song and player; null when there are none.
SongModule* currentSong();
TunePlayer* currentPlayer();

#include "app/hooks.h"
#include "app/music.h"

#include "assets/resources.h"
#include "platform/audio_device.h"

// The game's music: the embedded song on the system's audio device, from the
// window's creation until quit. The device is not tied to the window.
void startMusic(platform::Window*) {
    startMusicPlayer(platform::systemAudio(), embeddedSong());
}

void stopMusic() {
    stopMusicPlayer();
}

#include "app/music.h"

#include "platform/message_box.h"
#include "player/tune_player.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
std::vector<std::uint8_t> songBytes;
std::unique_ptr<SongModule> song;
std::unique_ptr<TunePlayer> player;
// The system whose device calls refill(); null when the player has a worker.
platform::AudioSystem* pullingAudio = nullptr;

void refill(void* context) {
    static_cast<TunePlayer*>(context)->pump();
}

void reportMusicFailure(const char* text) {
    platform::showMessageBox(text, "ERROR", platform::MessageButtons::Ok,
                             platform::MessageIcon::None);
}
} // namespace

void startMusicPlayer(platform::AudioSystem& audio, EmbeddedResource module) {
    stopMusicPlayer();
    // The executable's bytes are read-only and loading rewrites them in
    // place: the song gets its own copy.
    songBytes.assign(module.data, module.data + module.size);
    song = std::make_unique<SongModule>(songBytes.data(), songBytes.size());
    // Any refusal, the image cut short included, means no usable module. The
    // one load of this start: the player plays the loaded song as it is.
    if (song->load() != kLoadOk) {
        reportMusicFailure("No RV module");
        song.reset();
        songBytes.clear();
        return;
    }
    player = std::make_unique<TunePlayer>(*song, true, audio);
    if (audio.pullsFromRing()) {
        // No worker: the device's callback renders what it is about to play.
        if (player->open() != 0) {
            reportMusicFailure("Direct-X error");
            return;
        }
        pullingAudio = &audio;
        audio.bindRefill(refill, player.get());
        return;
    }
    if (player->start() != 0) {
        reportMusicFailure("Direct-X error");
    }
}

void stopMusicPlayer() {
    if (pullingAudio != nullptr) {
        pullingAudio->bindRefill(nullptr, nullptr);
        pullingAudio = nullptr;
    }
    if (player) {
        player->stop();
        const std::uint64_t underruns = player->underruns();
        if (underruns != 0) {
            std::fprintf(stderr, "derivar: audio underruns: %" PRIu64 "\n", underruns);
        }
        player.reset();
    }
    song.reset();
    songBytes.clear();
}

SongModule* currentSong() {
    return song.get();
}

TunePlayer* currentPlayer() {
    return player.get();
}

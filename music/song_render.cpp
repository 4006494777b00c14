/*
 * Loads the image in place and, only when that succeeds, drives a fresh sequencer chunk by chunk
 * into the given output; otherwise the load code returns unrendered.
 */
#include "music/song_render.h"

#include "music/sequencer.h"
#include "music/song_module.h"

int renderSong(std::vector<std::uint8_t>& image, std::uint64_t chunks, bool stereo,
               MixOutput& out) {
    SongModule song(image.data(), image.size());
    const int loaded = song.load();
    if (loaded != kLoadOk) {
        return loaded;
    }
    Sequencer sequencer(song, stereo);
    sequencer.open();
    sequencer.mixer().setOutput(&out);
    for (std::uint64_t i = 0; i < chunks; ++i) {
        sequencer.renderChunk();
    }
    return 0;
}

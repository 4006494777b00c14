// The parts of derivar-song that tests and the fuzz target share: the
// offline render (the very tick-then-mix loop the music worker runs), the
// WAV header, the song-length walk and the module description.
#pragma once

#include "music/mixer.h"
#include "music/song_module.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kChunksPerSecond = 50;

// Collects submitted chunks in memory.
class ByteCollector : public MixOutput {
  public:
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        data.insert(data.end(), bytes, bytes + count);
    }
    std::vector<std::uint8_t> data;
};

// Loads `image` (in place) into a freshly constructed player whose mixer is
// opened with 4 channels and the start pans, then runs `chunks` times one
// TunePlayer::tick() and one Mixer::mixChunk(), each chunk going to `out`.
// Returns 0, or the player's prepare() result (a kLoad* code, or
// kPrepareMixerFailed) with nothing rendered.
int renderSong(std::vector<std::uint8_t>& image, std::uint64_t chunks, bool stereo, MixOutput& out);

// The 44-byte header of a WAV file holding `dataBytes` bytes of 8-bit
// unsigned PCM at 44100 Hz with 1 or 2 channels.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int channels);

// How long a loaded song plays before it repeats, walked row by row as the
// sequencer walks it: speed changes (effect 2) and jumps (effect 7) are
// followed, and the walk stops when a step is entered for the second time
// with the same speed, since from there on everything repeats.
struct SongLength {
    std::uint32_t steps = 0;    // steps played before the song repeats
    std::uint64_t ticks = 0;    // ticks from the first row read until the repeat
    std::uint32_t loopStep = 0; // the step the song goes on with after that
    std::uint64_t leadIn = 21;  // ticks before the first row is read
};
SongLength songLength(const SongModule& song);

// A readable report of a loaded module: name, tag as stored, counts, the
// instruments and the length. `storedTag` is the 4 tag bytes before loading.
std::string describeSong(const SongModule& song, const std::uint8_t storedTag[4],
                         std::size_t imageSize);

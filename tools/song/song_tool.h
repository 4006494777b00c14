// The parts of derivar-song that tests and the fuzz target share: the
// offline render (Sequencer::renderChunk, as the music worker runs it), the
// WAV header and the module description.
#pragma once

#include "music/mixer.h"
#include "music/sequencer.h"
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

// Loads `image` (in place), opens a fresh sequencer over it and renders
// `chunks` chunks with Sequencer::renderChunk(), each going to `out`. Returns
// 0, or the SongModule::load() result with nothing rendered.
int renderSong(std::vector<std::uint8_t>& image, std::uint64_t chunks, bool stereo, MixOutput& out);

// The 44-byte header of a WAV file holding `dataBytes` bytes of 8-bit
// unsigned PCM at 44100 Hz with 1 or 2 channels.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int channels);

// A readable report of a loaded module: name, tag as stored, counts, the
// instruments and the length. `storedTag` is the 4 tag bytes before loading.
std::string describeSong(const SongModule& song, const std::uint8_t storedTag[4],
                         std::size_t imageSize);

// Rendering a song module to bytes offline: the reference path of the music
// core. It runs Sequencer::renderChunk(), one tick then one 20 ms chunk at a
// time, exactly as the music worker does, so what it produces is what the
// game plays. derivar-song render writes it to a file; the tests, the
// benchmark and the fuzz targets compare and check it.
#pragma once

#include "music/mixer.h"

#include <cstdint>
#include <vector>

// Chunks (and sequencer ticks) per second of audio.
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

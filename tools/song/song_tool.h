// The parts of derivar-song beside its main(), for its tests and the fuzz
// target: the WAV header and the module description. The render itself is
// the music core's (music/song_render.h).
#pragma once

#include "music/sequencer.h"
#include "music/song_module.h"

#include <cstdint>
#include <string>
#include <vector>

// The 44-byte header of a WAV file holding `dataBytes` bytes of 8-bit
// unsigned PCM at 44100 Hz with 1 or 2 channels.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int channels);

// A readable report of a loaded module: name, tag as stored, counts, the
// instruments and the length. `storedTag` is the 4 tag bytes before loading.
std::string describeSong(const SongModule& song, const std::uint8_t storedTag[4],
                         std::size_t imageSize);

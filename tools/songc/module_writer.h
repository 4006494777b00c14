// A resolved song to module bytes, one section after another: header,
// instrument records, step table, patterns, synth tables, sample data, laid
// out as music/module_layout.h states. Tables and samples are generated here.
// Throws SourceError for what only shows while a record is laid out (a synth
// reading past the synth tables, a sample with more bytes listed than its
// length, FX or MOD in a "V.2" record).
#pragma once

#include "tools/songc/resolved_song.h"
#include "tools/songc/song_definition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songc {

// `layout` is V2 or V3. Unused patterns are reported in `warnings`.
std::vector<std::uint8_t> writeModule(const ResolvedSong& song, SongLayout layout,
                                      std::vector<SourceNote>& warnings);

} // namespace songc

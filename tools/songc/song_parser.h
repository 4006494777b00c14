// Song source text to the song definition (docs/song-format.md). Throws
// SourceError naming the line of the first problem: a statement it does not
// know, a number out of range, a block left open, more of something than the
// module holds.
#pragma once

#include "tools/songc/song_definition.h"

#include <string_view>

namespace songc {

SongDef parseSong(std::string_view source);

} // namespace songc

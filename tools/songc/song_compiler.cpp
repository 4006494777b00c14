// Song source to module bytes, in three passes: the parser reads the source
// into the song definition, the resolver turns its names into numbers and
// checks the song as the replayer will play it, and the writer lays out the
// module. Each pass throws SourceError at the first problem.
#include "tools/songc/song_compiler.h"

#include "tools/songc/module_writer.h"
#include "tools/songc/resolved_song.h"
#include "tools/songc/song_parser.h"

CompileResult compileSong(std::string_view source, SongLayout layout) {
    CompileResult result;
    try {
        songc::SongDef song = songc::parseSong(source);
        SongLayout chosen = layout != SongLayout::Declared ? layout : song.layout;
        if (chosen == SongLayout::Declared) {
            chosen = SongLayout::V3;
        }
        const songc::ResolvedSong resolved(song);
        result.module = songc::writeModule(resolved, chosen, result.warnings);
    } catch (const songc::SourceError& e) {
        result.error = e.what();
        result.module.clear();
        result.warnings.clear();
    }
    return result;
}

std::optional<std::vector<std::uint8_t>> compileSong(std::string_view source, SongLayout layout,
                                                     std::string* error) {
    CompileResult r = compileSong(source, layout);
    if (!r.ok()) {
        if (error) {
            *error = r.error;
        }
        return std::nullopt;
    }
    return std::move(r.module);
}

// Song source to module bytes, in three passes: the parser reads the source
// into the song definition, the resolver turns its names into numbers and
// checks the song as the replayer will play it, and the writer lays out the
// module. Each pass throws SourceError at the first problem.
#include "tools/songc/song_compiler.h"

#include "base/message.h"

#include "tools/songc/module_writer.h"
#include "tools/songc/resolved_song.h"
#include "tools/songc/song_parser.h"

namespace {

// A message about `note`, as compileSong() documents it; `kind` ("warning: ")
// goes before the text when the source is named.
std::string located(std::string_view name, const songc::SourceNote& note,
                    std::string_view kind = {}) {
    if (name.empty()) {
        return "line " + std::to_string(note.line) + ": " + note.what;
    }
    return base::fileProblem(name, std::uint64_t(note.line), std::string(kind) + note.what);
}

} // namespace

CompileResult compileSong(std::string_view source, SongLayout layout, std::string_view name) {
    CompileResult result;
    std::vector<songc::SourceNote> warnings;
    try {
        songc::SongDef song = songc::parseSong(source);
        SongLayout chosen = layout != SongLayout::Declared ? layout : song.layout;
        if (chosen == SongLayout::Declared) {
            chosen = SongLayout::V3;
        }
        const songc::ResolvedSong resolved(song);
        result.module = songc::writeModule(resolved, chosen, warnings);
    } catch (const songc::SourceError& e) {
        result.error = located(name, e.note);
        result.module.clear();
        return result;
    }
    for (const songc::SourceNote& w : warnings) {
        result.warnings.push_back(located(name, w, "warning: "));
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

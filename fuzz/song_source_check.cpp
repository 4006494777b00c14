/*
 * Compiles a source in its declared layout and again as V.2 and checks each result: an error must
 * come alone, every message must pass checkMessage, and a module must play kChunks stereo chunks
 * and then reload over its played image without changing a byte. The first failed rule comes back
 * as text.
 */
#include "fuzz/song_source_check.h"

#include "music/song_module.h"
#include "music/song_render.h"
#include "tools/songc/song_compiler.h"

#include <cstdint>
#include <vector>

namespace {

// A message quotes at most a few words of 40 characters (each character at
// most four bytes or one \xHH escape), so a few hundred bytes is plenty.
constexpr std::size_t kLongestMessage = 600;

// Records a bad chunk in ok instead of aborting and keeps counting, so the failure is returned as
// a message; 1764 is the one count accepted from the stereo render below.
class CountingOutput : public MixOutput {
  public:
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        ok = ok && bytes != nullptr && count == 1764;
        ++chunks;
    }
    bool ok = true;
    std::uint64_t chunks = 0;
};

constexpr std::uint64_t kChunks = 40;

// "line N: ..." on one printable line.
std::string checkMessage(const std::string& message, const char* what) {
    // Length is judged first, so an oversized message is reported by its size alone.
    if (message.size() > kLongestMessage) {
        return std::string(what) + " of " + std::to_string(message.size()) + " bytes";
    }
    for (char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return std::string(what) + " holds control byte " + std::to_string(byte);
        }
    }
    std::size_t digits = 0;
    while (5 + digits < message.size() && message[5 + digits] >= '0' &&
           message[5 + digits] <= '9') {
        ++digits;
    }
    if (message.rfind("line ", 0) != 0 || digits == 0 || message[5] == '0' ||
        message.compare(5 + digits, 2, ": ") != 0) {
        return std::string(what) + " does not start with 'line N: '";
    }
    return "";
}

std::string checkResult(const CompileResult& r, SongLayout layout) {
    if (!r.ok()) {
        if (!r.module.empty() || !r.warnings.empty()) {
            return "an error came with a module or warnings";
        }
        return checkMessage(r.error, "an error");
    }
    for (const std::string& w : r.warnings) {
        if (std::string why = checkMessage(w, "a warning"); !why.empty()) {
            return why;
        }
    }
    // Below 512 bytes the module is refused before byte 28 is read for the V.2 check.
    if (r.module.size() < 512) {
        return "a module of " + std::to_string(r.module.size()) + " bytes";
    }
    if (layout == SongLayout::V2 && r.module[28] != '2') {
        return "--v2 did not write a V.2 module";
    }

    std::vector<std::uint8_t> image = r.module;
    CountingOutput out;
    const int result = renderSong(image, kChunks, true, out);
    if (result != 0) {
        return "the module does not load or play: " + std::to_string(result);
    }
    if (!out.ok || out.chunks != kChunks) {
        return "the module played wrong chunks";
    }
    std::vector<std::uint8_t> once = image;
    SongModule again(image.data(), image.size());
    again.loaded = 1; // a player reloading the song it already loaded
    if (again.load() != kLoadOk || image != once) {
        return "loading the module again changed it";
    }
    return "";
}

} // namespace

std::string checkSongSource(std::string_view source) {
    // The first failure stops the loop, so a fault in the declared layout is reported and V.2 is
    // not tried.
    for (SongLayout layout : {SongLayout::Declared, SongLayout::V2}) {
        const std::string why = checkResult(compileSong(source, layout), layout);
        if (!why.empty()) {
            return (layout == SongLayout::V2 ? "as V.2: " : "") + why;
        }
    }
    return "";
}

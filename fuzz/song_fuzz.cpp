// libFuzzer target: arbitrary bytes loaded as a song module and played for
// a few hundred chunks through the same tick-then-mix loop as the game.
// Whatever the bytes say, nothing may read or write outside the image or the
// player's tables (the sanitizers watch), and a second load must leave the
// image exactly as the first one left it. The description `derivar-song
// info` prints is made for every module that loads.
#include "music/song_module.h"
#include "music/song_render.h"
#include "tools/song/song_tool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class CountingOutput : public MixOutput {
  public:
    explicit CountingOutput(std::uint32_t expected) : expected(expected) {}
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        if (count != expected || bytes == nullptr) {
            std::abort();
        }
        ++chunks;
    }
    std::uint32_t expected;
    std::uint64_t chunks = 0;
};

constexpr std::uint64_t kChunks = 250;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    // Odd-sized inputs play through the mono mixer, even-sized ones stereo.
    const bool stereo = size % 2 == 0;
    CountingOutput out(stereo ? 1764 : 882);
    int result = renderSong(image, kChunks, stereo, out);
    if (result != 0) {
        // A refused module is left untouched and renders nothing.
        if (out.chunks != 0 || !std::equal(image.begin(), image.end(), data)) {
            std::abort();
        }
        return 0;
    }
    if (out.chunks != kChunks) {
        std::abort();
    }
    std::vector<std::uint8_t> once = image;
    SongModule again(image.data(), image.size());
    again.loaded = 1; // a player reloading the song it already loaded
    if (again.load() != kLoadOk || image != once) {
        std::abort();
    }
    // What `derivar-song info` prints about it must come out too.
    std::uint8_t tag[4] = {data[26], data[27], data[28], data[29]};
    if (describeSong(again, tag, size).empty()) {
        std::abort();
    }
    return 0;
}

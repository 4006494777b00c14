// libFuzzer target: arbitrary bytes compiled as a song source. Whatever the
// bytes say, the compiler must neither crash nor do anything the sanitizers
// catch (overflow, a NaN turned into an integer, a read out of bounds), its
// messages must stay short printable lines naming a line, and every module
// it writes must load and play (see song_source_check.h).
#include "fuzz/song_source_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string why =
        checkSongSource(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "songc_fuzz: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}

// Replays the song-source fuzz corpus (fuzz/song-sources/) through the
// checks the fuzz target makes, so every build (the sanitizer build too)
// runs the inputs the fuzzer started from or kept. A file named valid-*
// must compile and edge-* must be refused: the corpus covers both.
#include "fuzz/song_source_check.h"
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(SongSourceCorpus, EveryInputHoldsTheFuzzChecks) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(DERIVAR_SONG_SOURCE_CORPUS)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    int valid = 0, refused = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(path, std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
        EXPECT_EQ(checkSongSource(source), "");
        const CompileResult r = compileSong(source);
        if (name.rfind("valid-", 0) == 0) {
            EXPECT_TRUE(r.ok()) << r.error;
            ++valid;
        } else if (name.rfind("edge-", 0) == 0) {
            EXPECT_FALSE(r.ok());
            ++refused;
        }
    }
    EXPECT_GE(valid, 5) << "the corpus should hold songs that compile";
    EXPECT_GE(refused, 5) << "the corpus should hold sources that are refused";
}

} // namespace

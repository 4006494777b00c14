// Replays the fuzz corpus (fuzz/corpus/) through load and render with the
// normal compiler, so the inputs the fuzzer found interesting run in every
// build, the sanitizer build included.
#include "music/song_module.h"
#include "music/song_render.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::uint64_t kChunks = 300;

TEST(FuzzCorpus, EveryInputLoadsAndRendersOrIsRefused) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kFuzzCorpus)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus in " << kFuzzCorpus;
    int rendered = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<std::uint8_t> bytes = readBytes(path.string());
        std::vector<std::uint8_t> first = bytes, second = bytes;
        ByteCollector a, b;
        int result = renderSong(first, kChunks, true, a);
        if (result != 0) {
            // Refused: a load code of its own, and nothing rendered.
            EXPECT_TRUE(result >= kLoadNotV3 && result <= kLoadShortSamples) << result;
            EXPECT_TRUE(a.data.empty());
            continue;
        }
        ++rendered;
        ASSERT_EQ(a.data.size(), kChunks * 1764);
        // Same bytes in, same audio out: nothing depends on memory the
        // module does not own.
        ASSERT_EQ(renderSong(second, kChunks, true, b), 0);
        EXPECT_EQ(a.data, b.data);
    }
    EXPECT_GT(rendered, 0) << "the corpus should hold modules that load";
}

} // namespace

// The executable's resources, read through assets/resources.h, against the
// files the build compiled into them.
#include "assets/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytes(EmbeddedResource resource) {
    if (resource.data == nullptr) {
        return {};
    }
    return {resource.data, resource.data + resource.size};
}

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct RawCase {
    const char* name;
    EmbeddedResource (*get)();
    const char* file;
};

class RawResources : public ::testing::TestWithParam<RawCase> {};

// The song and the window icon come out exactly as the files went in.
TEST_P(RawResources, EqualTheirSourceFile) {
    const std::vector<std::uint8_t> expected = readFile(GetParam().file);
    ASSERT_FALSE(expected.empty()) << "cannot read " << GetParam().file;
    EXPECT_EQ(bytes(GetParam().get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Win32, RawResources,
                         ::testing::Values(RawCase{"song", embeddedSong, SONG_FILE},
                                           RawCase{"windowIcon", windowIcon, WINDOW_ICON_FILE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The atlas is loaded as a bitmap object and written back out as a bitmap
// file: the renderer must get the same picture, with headers it accepts.
TEST(Win32FontAtlas, IsTheSourceBitmapFile) {
    const std::vector<std::uint8_t> source = readFile(FONT_ATLAS_FILE);
    ASSERT_GE(source.size(), 54u);
    const std::vector<std::uint8_t> loaded = bytes(findResource(kFontAtlasResource));
    ASSERT_EQ(loaded.size(), source.size());
    // File header: the signature, the size and where the pixels start.
    EXPECT_EQ(loaded[0], 'B');
    EXPECT_EQ(loaded[1], 'M');
    EXPECT_EQ(le32(&loaded[2]), loaded.size());
    EXPECT_EQ(le32(&loaded[10]), 54u);
    // Info header: size, width, height, planes and bits, compression, image size.
    for (int offset : {14, 18, 22, 26, 30, 34}) {
        EXPECT_EQ(le32(&loaded[offset]), le32(&source[offset])) << "info header byte " << offset;
    }
    // Every pixel, in stored order.
    EXPECT_TRUE(std::equal(loaded.begin() + 54, loaded.end(), source.begin() + 54));
}

TEST(Win32FontAtlas, SameBytesOnEveryCall) {
    EmbeddedResource first = findResource(kFontAtlasResource);
    EmbeddedResource second = findResource(kFontAtlasResource);
    EXPECT_EQ(first.data, second.data);
    EXPECT_EQ(first.size, second.size);
}

TEST(Win32Resources, UnknownNumberIsEmpty) {
    for (int id : {0, 1, 106, 108, 201}) {
        EmbeddedResource resource = findResource(id);
        EXPECT_EQ(resource.data, nullptr) << id;
        EXPECT_EQ(resource.size, 0u) << id;
    }
}

} // namespace

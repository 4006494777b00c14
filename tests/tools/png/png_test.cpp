// The PNG writer: its checksums against published values, and its files, RGB
// and RGBA, as an independent decoder (ImageMagick's convert, through libpng
// and zlib, which check every CRC and the Adler-32) reads them back.
#include "tools/png/png.h"

#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(PngChecksums, MatchPublishedValues) {
    struct Case {
        const char* text;
        std::uint32_t crc, adler;
    };
    // clang-format off
    const Case cases[] = {
        {.text = "", .crc = 0x00000000u, .adler = 0x00000001u},
        {.text = "a", .crc = 0xE8B7BE43u, .adler = 0x00620062u},
        {.text = "123456789", .crc = 0xCBF43926u, .adler = 0x091E01DEu},
        {.text = "Wikipedia", .crc = 0xADAAC02Eu, .adler = 0x11E60398u},
        {.text = "IEND", .crc = 0xAE426082u, .adler = 0x02D70121u},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::uint8_t> b = bytesOf(c.text);
        EXPECT_EQ(png::crc32(b.data(), b.size()), c.crc);
        EXPECT_EQ(png::adler32(b.data(), b.size()), c.adler);
    }
}

TEST(PngChecksums, ContinueAcrossPieces) {
    // 300 000 bytes of 0xFF: long enough for Adler-32's sums to wrap their
    // modulus many times over.
    const std::vector<std::uint8_t> b(300000, 0xFF);
    const std::size_t cut = 123457;
    EXPECT_EQ(png::crc32(b.data() + cut, b.size() - cut, png::crc32(b.data(), cut)),
              png::crc32(b.data(), b.size()));
    EXPECT_EQ(png::adler32(b.data() + cut, b.size() - cut, png::adler32(b.data(), cut)),
              png::adler32(b.data(), b.size()));
}

// A scratch folder per test and process; files written there are decoded by
// ImageMagick.
class PngDecode : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commandline::kWindows) {
            GTEST_SKIP() << "the decoder is ImageMagick, a program of the Linux system that a "
                            "Windows program cannot start";
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("png_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    bool run(const std::string& command) const {
        return commandline::run(command + " 2>'" + path("stderr") + "'") == 0;
    }

    // "WIDTH HEIGHT" as identify reads them from the header.
    std::string dimensions(const std::string& name) const {
        if (!run("identify -format '%w %h' '" + path(name) + "' >'" + path("size") + "'")) {
            return "unreadable";
        }
        std::ifstream f(path("size"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // The decoded pixels as 8-bit RGBA, or RGB with `channels` 3, or nothing
    // when the decoder refuses the file.
    std::optional<std::vector<std::uint8_t>> decode(const std::string& name,
                                                    int channels = 4) const {
        const std::string format = channels == 4 ? "rgba:" : "rgb:";
        if (!run("convert '" + path(name) + "' -depth 8 '" + format + path("decoded") + "'")) {
            return std::nullopt;
        }
        std::ifstream f(path("decoded"), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    fs::path dir_;
};

// Pixels whose every byte differs from its neighbours, alpha included, so a
// dropped, doubled or swapped byte anywhere shows.
std::vector<std::uint8_t> pattern(int width, int height, int channels = 4) {
    std::vector<std::uint8_t> pixels(std::size_t(channels) * std::size_t(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 251);
    }
    return pixels;
}

TEST_F(PngDecode, DecodesToTheSamePixels) {
    struct Case {
        const char* name;
        int width, height, channels;
    };
    // Rows of channels * width + 1 bytes; a stored block holds at most
    // 65 535 bytes, so the larger cases fill blocks exactly, spill three
    // bytes into a second one, or cut rows across five.
    const Case cases[] = {
        {"one pixel", 1, 1, 4},
        {"one row", 7, 1, 4},
        {"one column", 1, 9, 4},
        {"exactly one block", 64, 255, 4},
        {"three bytes past one block", 248, 66, 4},
        {"exactly two blocks", 64, 510, 4},
        {"icon size, five blocks", 256, 256, 4},
        {"RGB, one pixel", 1, 1, 3},
        {"RGB, odd width", 5, 3, 3},
        {"RGB, the font atlas's size", 256, 170, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> image = pattern(c.width, c.height, c.channels);
        write("p.png", png::encode(image, c.width, c.height, c.channels));
        EXPECT_EQ(dimensions("p.png"), std::to_string(c.width) + " " + std::to_string(c.height));
        const auto pixels = decode("p.png", c.channels);
        ASSERT_TRUE(pixels.has_value());
        EXPECT_TRUE(*pixels == image);
    }
}

TEST_F(PngDecode, DecoderRefusesACorruptFile) {
    // The decoder must notice a broken checksum, or the round trip above
    // would prove less than it claims.
    const std::vector<std::uint8_t> good = png::encode(pattern(20, 20), 20, 20, 4);
    struct Case {
        const char* name;
        std::size_t at; // byte to change
    };
    const Case cases[] = {
        {"header CRC", 8 + 8 + 13},             // first byte of IHDR's CRC
        {"Adler-32", good.size() - 12 - 4 - 4}, // its first byte, before IDAT's CRC and IEND
        {"pixel data", good.size() - 12 - 4 - 4 - 200},
    };
    write("good.png", good);
    ASSERT_TRUE(decode("good.png").has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bad = good;
        bad[c.at] ^= 0x01;
        write("bad.png", bad);
        EXPECT_FALSE(decode("bad.png").has_value());
    }
}

} // namespace

// The bounded whole-file reader: a file of the limit is read whole, one byte
// more is refused before it is held, and every failure is one message naming
// the file.
#include "base/file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test works in its own directory, named after the test and the process id so that separate
// runs do not meet; SetUp first clears anything left over.
class ReadFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("base_file_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path path = dir_ / name;
        // Binary mode writes the bytes exactly as given, including '\0'.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(ReadFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
    struct Case {
        std::size_t size, limit;
        bool read;
        const char* tooLarge; // the end of the message when refused
    };
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    // A file exactly at the limit is read, and one byte over is refused, even at limit 0; a limit
    // of exactly kMiB is named as "1 MiB", and other limits in bytes.
    const Case cases[] = {
        {.size = 0, .limit = 0, .read = true, .tooLarge = ""},
        {.size = 10, .limit = 10, .read = true, .tooLarge = ""},
        {.size = 11, .limit = 10, .read = false, .tooLarge = "larger than 10 bytes"},
        {.size = 1, .limit = 0, .read = false, .tooLarge = "larger than 0 bytes"},
        {.size = kMiB, .limit = kMiB, .read = true, .tooLarge = ""},
        {.size = kMiB + 1, .limit = kMiB, .read = false, .tooLarge = "larger than 1 MiB"},
        {.size = 100000, .limit = kMiB + 1, .read = true, .tooLarge = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) {
            // Byte values change with position, so a read that lost, repeated or shifted bytes
            // would not match.
            content[i] = static_cast<char>(i * 7 + i / 251);
        }
        const std::string path = write("f", content);
        // `bytes` starts non-empty, so a good read must replace it and not append to it; for the
        // empty file it must end empty.
        std::string bytes = "left over", error;
        const bool read = base::readFile(path, bytes, error, c.limit);
        EXPECT_EQ(read, c.read) << error;
        if (c.read) {
            EXPECT_EQ(bytes, content);
        } else {
            EXPECT_EQ(error, path + ": cannot read: " + c.tooLarge);
        }
    }
}

TEST_F(ReadFile, AMissingFileOrADirectoryIsOneMessage) {
    std::string bytes, error;
    const std::string missing = (dir_ / "no-such").string();
    EXPECT_FALSE(base::readFile(missing, bytes, error));
    // rfind at position 0 checks only the prefix, since the system's text for the error follows
    // it.
    EXPECT_EQ(error.rfind(missing + ": cannot open: ", 0), 0u) << error;
    // Where a directory cannot be opened at all (Windows), it reads as where
    // it can but cannot be read.
    EXPECT_FALSE(base::readFile(dir_.string(), bytes, error));
    // The directory case gives the same EISDIR text on every platform.
    EXPECT_EQ(error, dir_.string() + ": cannot read: " + std::strerror(EISDIR));
}

#ifndef _WIN32
TEST_F(ReadFile, AnEndlessInputStopsAtTheLimit) {
    std::string bytes, error;
    // /dev/zero never ends, so only the limit can stop the read; the refusal leaves `bytes` empty.
    EXPECT_FALSE(base::readFile("/dev/zero", bytes, error, 100000));
    EXPECT_EQ(error, "/dev/zero: cannot read: larger than 100000 bytes");
    EXPECT_TRUE(bytes.empty());
}
#endif

} // namespace

// The SDL audio output on SDL's file-writing ("disk") audio driver, which
// writes exactly what the device played to a file: the ring playing from the
// open on, the play cursor going round, lock regions, underrun counting, and
// the player thread streaming a song byte for byte as the offline renderer
// makes it.
#include "music/song_render.h"
#include "platform/audio_device.h"
#include "player/tune_player.h"

#include "tests/player/eventually.h"
#include "tests/player/test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// Runs each test on the disk driver writing into a file of its own;
// `delayMs` is the driver's pause per device period ("" keeps its real-time
// pace, "0" plays as fast as it can).
struct SdlAudioTest : ::testing::Test {
    std::string file;

    void SetUp() override {
        char dir[] = "/tmp/derivar-audio-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        file = std::string(dir) + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");
    }
    void TearDown() override {
        std::remove(file.c_str());
        rmdir(file.substr(0, file.rfind('/')).c_str());
    }

    std::vector<std::uint8_t> captured() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static platform::AudioFormat stereo() { return platform::AudioFormat{}; }
};

std::size_t firstSound(const std::vector<std::uint8_t>& bytes) {
    return std::size_t(std::find_if(bytes.begin(), bytes.end(), [](int b) { return b != 128; }) -
                       bytes.begin());
}

// The bytes the device played, without the silence its release may add.
std::vector<std::uint8_t> withoutTrailingSilence(std::vector<std::uint8_t> bytes) {
    bytes.erase(std::find_if(bytes.rbegin(), bytes.rend(), [](int b) { return b != 128; }).base(),
                bytes.end());
    return bytes;
}

TEST_F(SdlAudioTest, TheRingPlaysRoundAndRoundFromTheOpen) {
    auto output = platform::systemAudio().openOutput(stereo(), kRingSize);
    ASSERT_NE(output, nullptr);
    // The ring opens silent and playing; a marker byte all over it shows in
    // the capture from where the device met it on.
    platform::LockedRegions r;
    ASSERT_TRUE(output->lock(0, kRingSize, r));
    EXPECT_EQ(r.firstBytes, kRingSize);
    EXPECT_EQ(r.second, nullptr);
    std::fill(r.first, r.first + r.firstBytes, 200);
    ASSERT_TRUE(output->unlock());

    std::uint32_t start = 0;
    ASSERT_TRUE(output->playCursor(start));
    std::uint32_t cursor = start;
    ASSERT_TRUE(eventually([&] {
        return output->playCursor(cursor) && (cursor + kRingSize - start) % kRingSize > 4096;
    })) << "the play cursor does not advance";
    output.reset();

    auto bytes = withoutTrailingSilence(captured());
    const std::size_t first = firstSound(bytes);
    ASSERT_LT(first, bytes.size());
    EXPECT_TRUE(
        std::all_of(bytes.begin() + long(first), bytes.end(), [](int b) { return b == 200; }));
    EXPECT_GE(bytes.size() - first, 4096u);
}

TEST_F(SdlAudioTest, LocksSplitAtTheEndAndOnlyPlayableOutputsOpen) {
    auto output = platform::systemAudio().openOutput(stereo(), kRingSize);
    ASSERT_NE(output, nullptr);
    platform::LockedRegions r;
    ASSERT_TRUE(output->lock(kRingSize - 100, 1764, r));
    EXPECT_EQ(r.firstBytes, 100u);
    EXPECT_EQ(r.secondBytes, 1664u);
    EXPECT_EQ(r.first + 100, r.second + kRingSize) << "the second region starts the ring";
    platform::LockedRegions again;
    EXPECT_FALSE(output->lock(0, 10, again)) << "a second lock before the unlock";
    EXPECT_TRUE(output->unlock());
    EXPECT_FALSE(output->unlock()) << "an unlock without a lock";
    EXPECT_FALSE(output->lock(kRingSize, 1, r));
    EXPECT_FALSE(output->lock(0, kRingSize + 1, r));
    EXPECT_FALSE(output->lock(0, 0, r));
    output.reset();

    platform::AudioFormat threeChannels = stereo();
    threeChannels.channels = 3;
    EXPECT_EQ(platform::systemAudio().openOutput(threeChannels, kRingSize), nullptr);
    EXPECT_EQ(platform::systemAudio().openOutput(stereo(), 0), nullptr);
    platform::AudioFormat mono = stereo();
    mono.channels = 1;
    EXPECT_NE(platform::systemAudio().openOutput(mono, kRingSize), nullptr);
}

TEST_F(SdlAudioTest, PlayingPastTheWriterCountsUnderrunsOncePerOvertaking) {
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    AudioStream stream(platform::systemAudio());
    ASSERT_TRUE(stream.open(true));
    // Nothing is written after the prefill: one lap later the device plays
    // bytes it has played before, and goes on doing so.
    ASSERT_TRUE(eventually([&] { return stream.underruns() >= 1; }))
        << "a starved ring counted no underrun";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stream.underruns(), 1u) << "one overtaking counted more than once";
    stream.close();
    EXPECT_EQ(stream.underruns(), 1u) << "the count is kept after the ring is released";
}

TEST_F(SdlAudioTest, NoAudioDriverMeansNoDeviceAndStartCodeTwo) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(platform::systemAudio().openOutput(stereo(), kRingSize), nullptr);
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    TunePlayer player(song, true, platform::systemAudio());
    EXPECT_EQ(player.start(), kStartOpenFailed);
    EXPECT_EQ(player.stop(), 0);
}

TEST_F(SdlAudioTest, ThePlayerStreamsTheOfflineRenderByteForByte) {
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    TunePlayer player(song, true, platform::systemAudio());
    ASSERT_EQ(player.start(), 0);
    // Play on until the capture reaches chunk 300 of the song: past chunk
    // 255, the first whose end the device's 1024-byte periods can leave
    // exactly one chunk behind the play cursor, where a writer that fills the
    // ring to the last byte would overwrite the 18 chunks still queued.
    const std::uintmax_t wanted = kRingSize + 300 * 1764;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    auto size = [&] {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(file, error);
        return error ? 0 : bytes;
    };
    while (size() < wanted && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto asked = Clock::now();
    player.stop();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    std::cout << "stop (worker joined, device released) took " << ms << " ms\n";
    EXPECT_LT(ms, 1000.0);
    EXPECT_FALSE(player.running());
    EXPECT_EQ(player.underruns(), 0u);

    // The capture: silence while the device played the ring it opened with,
    // then the song from its first chunk on, whose own lead-in is silent too.
    // Both line up at the first sound; the comparison ends with the last
    // sound captured.
    auto bytes = withoutTrailingSilence(captured());
    std::vector<std::uint8_t> copy = audioTestSong();
    ByteCollector rendered;
    ASSERT_EQ(renderSong(copy, 400, true, rendered), 0);
    const std::size_t heard = firstSound(bytes);
    const std::size_t expected = firstSound(rendered.data);
    ASSERT_LT(heard, bytes.size()) << "nothing but silence was captured";
    ASSERT_GE(heard, expected);
    const std::size_t compared = std::min(bytes.size() - heard, rendered.data.size() - expected);
    EXPECT_GE(compared, (256 - 21) * 1764u) << "the capture stops before chunk 256";
    std::cout << "compared " << compared << " bytes; sound from byte " << heard
              << " of the capture\n";
    for (std::size_t i = 0; i < compared; ++i) {
        if (bytes[heard + i] != rendered.data[expected + i]) {
            FAIL() << "capture and render differ " << i << " bytes into the sound (chunk "
                   << (expected + i) / 1764 << ")";
        }
    }
}

} // namespace

// The DirectSound audio output under Wine, playing into a private sound
// server's null sink (sound_server.sh, started by ctest before these tests):
// the output opens in stereo and mono, the ring is 32768 bytes and its locks
// split at its end, the play cursor goes round at the format's byte rate,
// underruns are counted once per overtaking, closing leaves the device free
// to open again, and the music player plays on it and stops.
// The tests named NoSoundDevice run with no sound server at all.
#include "platform/audio_device.h"
#include "player/audio_stream.h"
#include "player/tune_player.h"

#include "tests/player/eventually.h"
#include "tests/player/test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs each test only when the sound server is up; otherwise skips, giving
// the reason the server's start-up wrote into its folder, beside the socket
// that PULSE_SERVER names. That folder is a Unix path, which Wine shows on
// drive Z:.
struct DsoundTest : ::testing::Test {
    void SetUp() override {
        const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
        const std::string prefix = "unix:";
        const std::size_t slash = server.rfind('/');
        if (server.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos) {
            GTEST_SKIP() << "no sound server for this test (PULSE_SERVER is '" << server << "')";
        }
        std::ifstream in("Z:" + server.substr(prefix.size(), slash + 1 - prefix.size()) + "status");
        std::string line;
        std::getline(in, line);
        if (line != "ready") {
            GTEST_SKIP() << "no sound server: "
                         << (line.empty() ? std::string("its status file is missing") : line);
        }
    }

    static platform::AudioFormat stereo() { return platform::AudioFormat{}; }

    static std::unique_ptr<platform::AudioOutput> open() {
        return platform::systemAudio().openOutput(stereo(), kRingSize);
    }
};

TEST_F(DsoundTest, TheOutputOpensInStereoAndMono) {
    const auto start = Clock::now();
    auto output = open();
    const double openMs = msSince(start);
    ASSERT_NE(output, nullptr);
    std::cout << "DirectSound output opened in " << openMs << " ms\n";
    output.reset();
    platform::AudioFormat mono = stereo();
    mono.channels = 1;
    EXPECT_NE(platform::systemAudio().openOutput(mono, kRingSize), nullptr);
    EXPECT_EQ(platform::systemAudio().openOutput(stereo(), 0), nullptr);
}

// Where a lock of the ring puts its bytes: up to the end of the ring, then on
// from its start.
struct SplitCase {
    std::uint32_t offset;
    std::uint32_t bytes;
    std::uint32_t firstBytes;
    std::uint32_t secondBytes;
};

TEST_F(DsoundTest, TheRingHolds32768BytesAndLocksSplitAtItsEnd) {
    auto ring = open();
    ASSERT_NE(ring, nullptr);

    const SplitCase cases[] = {
        {0, kRingSize, kRingSize, 0},       // the whole ring, one region
        {0, 1764, 1764, 0},                 // a chunk at the start
        {kRingSize - 1764, 1764, 1764, 0},  // a chunk that ends exactly at the end
        {kRingSize - 100, 1764, 100, 1664}, // a chunk across the end
        {kRingSize - 1, 2, 1, 1},           // one byte on each side
        {1764 * 18, 1764, 1016, 748},       // the 19th chunk of the first lap
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.offset << " + " << c.bytes);
        platform::LockedRegions r;
        ASSERT_TRUE(ring->lock(c.offset, c.bytes, r));
        EXPECT_EQ(r.firstBytes, c.firstBytes);
        EXPECT_EQ(r.secondBytes, c.secondBytes);
        EXPECT_EQ(r.second == nullptr, c.secondBytes == 0);
        EXPECT_TRUE(ring->unlock());
    }

    // Bytes written through a split lock land at the end and at the start of
    // the same ring: read back through a lock of the whole, which the open
    // filled with silence.
    platform::LockedRegions r;
    ASSERT_TRUE(ring->lock(kRingSize - 3, 6, r));
    ASSERT_EQ(r.firstBytes, 3u);
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    std::copy(bytes, bytes + 3, r.first);
    std::copy(bytes + 3, bytes + 6, r.second);
    ASSERT_TRUE(ring->unlock());
    ASSERT_TRUE(ring->lock(0, kRingSize, r));
    const std::vector<std::uint8_t> whole(r.first, r.first + r.firstBytes);
    ASSERT_TRUE(ring->unlock());
    EXPECT_EQ(std::vector<std::uint8_t>(whole.end() - 4, whole.end()),
              (std::vector<std::uint8_t>{128, 1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 4),
              (std::vector<std::uint8_t>{4, 5, 6, 128}));

    platform::LockedRegions refused;
    EXPECT_FALSE(ring->lock(0, kRingSize + 1, refused)) << "more than the ring";
    EXPECT_FALSE(ring->lock(kRingSize, 1, refused)) << "an offset past the ring";
    EXPECT_FALSE(ring->lock(0, 0, refused)) << "nothing";
    ASSERT_TRUE(ring->lock(0, 10, r));
    EXPECT_FALSE(ring->lock(20, 10, refused)) << "a second lock before the unlock";
    EXPECT_TRUE(ring->unlock());
    EXPECT_FALSE(ring->unlock()) << "an unlock without a lock";
}

TEST_F(DsoundTest, ThePlayCursorGoesRoundAtTheFormatsByteRate) {
    auto ring = open();
    ASSERT_NE(ring, nullptr);

    // Two and a half seconds: several laps, each advance read well within a
    // lap (the cursor is an offset in the ring).
    std::uint32_t last = 0;
    ASSERT_TRUE(eventually([&] { return ring->playCursor(last) && last != 0; }))
        << "the play cursor does not move";
    const auto start = Clock::now();
    std::uint64_t played = 0;
    std::uint32_t highest = 0;
    while (msSince(start) < 2500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::uint32_t now = 0;
        ASSERT_TRUE(ring->playCursor(now));
        ASSERT_LT(now, kRingSize);
        highest = std::max(highest, now);
        played += (now + kRingSize - last) % kRingSize;
        last = now;
    }
    const double rate = double(played) / (msSince(start) / 1000.0);
    std::cout << "play cursor: " << rate << " bytes/s over " << played << " bytes\n";
    // Loose: the server paces the cursor, and a loaded machine slows it a
    // little; a wrong format would be off by half or double.
    EXPECT_NEAR(rate, 88200.0, 88200.0 * 0.15);
    EXPECT_GT(highest, kRingSize - 4096) << "the cursor did not reach the end of the ring";
}

TEST_F(DsoundTest, AStarvedRingCountsOneUnderrunPerOvertaking) {
    auto ring = open();
    ASSERT_NE(ring, nullptr);
    std::uint32_t cursor = 0;
    auto look = [&] { return ring->playCursor(cursor); };

    // A third of a lap with the prefill ahead: nothing is stale yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(look());
    EXPECT_EQ(ring->underruns(), 0u);

    // Nothing written after the prefill: once round, the device plays bytes
    // it has played before and goes on doing so, which counts once.
    ASSERT_TRUE(eventually([&] { return look() && ring->underruns() >= 1; }))
        << "a starved ring counted no underrun";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(look());
    EXPECT_EQ(ring->underruns(), 1u) << "one overtaking counted more than once";

    // A write half a ring ahead of the cursor puts the writer in front again;
    // starved once more, the device overtakes it a second time.
    ASSERT_TRUE(look());
    platform::LockedRegions r;
    ASSERT_TRUE(ring->lock((cursor + kRingSize / 2) % kRingSize, 1764, r));
    ASSERT_TRUE(ring->unlock());
    ASSERT_TRUE(eventually([&] { return look() && ring->underruns() >= 2; }))
        << "the second overtaking was not counted";
    EXPECT_EQ(ring->underruns(), 2u);

    // A writer that looks at the cursor more than a lap apart still sees the
    // laps it missed.
    ASSERT_TRUE(look());
    ASSERT_TRUE(ring->lock((cursor + kRingSize / 2) % kRingSize, 1764, r));
    ASSERT_TRUE(ring->unlock());
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(look());
    EXPECT_EQ(ring->underruns(), 3u) << "an overtaking between two distant looks was missed";
}

TEST_F(DsoundTest, ClosingFreesTheDeviceForTheNextOpen) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "open number " << round + 1);
        auto ring = open();
        ASSERT_NE(ring, nullptr);
        std::uint32_t cursor = 0;
        ASSERT_TRUE(eventually([&] { return ring->playCursor(cursor) && cursor > 4096; }));
    }

    // The stream's own open and close, twice over.
    AudioStream stream(platform::systemAudio());
    for (bool stereo : {true, false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        ASSERT_TRUE(stream.open(stereo));
        EXPECT_TRUE(stream.hasRing());
        EXPECT_EQ(stream.format().channels, stereo ? 2 : 1);
        stream.close();
        EXPECT_FALSE(stream.hasRing());
    }
}

TEST_F(DsoundTest, ThePlayerPlaysOnTheDeviceAndStopsWithinItsBound) {
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    TunePlayer player(song, true, platform::systemAudio());
    ASSERT_EQ(player.start(), 0);
    EXPECT_TRUE(player.running());
    // A second and a half: the ring filled and went round a few times.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(player.running()) << "the worker ended by itself";
    const auto asked = Clock::now();
    EXPECT_EQ(player.stop(), 0);
    const double ms = msSince(asked);
    std::cout << "stop (worker joined, device released) took " << ms
              << " ms; underruns: " << player.underruns() << "\n";
    // The worker ends after its current step or is cut off at 100 ms.
    EXPECT_LT(ms, 1000.0);
    EXPECT_FALSE(player.running());
    EXPECT_EQ(player.stop(), 0) << "a second stop";

    // Everything was released: the device opens again.
    AudioStream stream(platform::systemAudio());
    EXPECT_TRUE(stream.open(true));
}

// Run with PULSE_SERVER naming a socket nobody listens on: Wine has no sound
// device to give.
TEST(NoSoundDevice, TheDeviceDoesNotOpenAndThePlayerStartsWithCodeTwo) {
    EXPECT_EQ(platform::systemAudio().openOutput(platform::AudioFormat{}, kRingSize), nullptr);
    AudioStream stream(platform::systemAudio());
    EXPECT_FALSE(stream.open(true));
    EXPECT_FALSE(stream.hasRing());
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    TunePlayer player(song, true, platform::systemAudio());
    EXPECT_EQ(player.start(), kStartOpenFailed);
    EXPECT_FALSE(player.running());
    EXPECT_EQ(player.stop(), 0);
}

} // namespace

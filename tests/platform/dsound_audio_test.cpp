// The DirectSound device layer under Wine, playing into a private sound
// server's null sink (sound_server.sh, started by ctest before these tests):
// the device opens and takes the primary format, the ring is 32768 bytes and
// its locks split at its end, the play cursor goes round at the format's byte
// rate, underruns are counted once per overtaking, stop and release leave the
// device free to open again, and the music player plays on it and stops.
// The tests named NoSoundDevice run with no sound server at all.
#include "music/audio_stream.h"
#include "music/tune_player.h"
#include "platform/audio_device.h"

#include "tests/music/eventually.h"
#include "tests/music/test_song.h"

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
        if (server.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos)
            GTEST_SKIP() << "no sound server for this test (PULSE_SERVER is '" << server << "')";
        std::ifstream in("Z:" + server.substr(prefix.size(), slash + 1 - prefix.size()) + "status");
        std::string line;
        std::getline(in, line);
        if (line != "ready")
            GTEST_SKIP() << "no sound server: "
                         << (line.empty() ? std::string("its status file is missing") : line);
    }

    static platform::WaveFormat stereo() { return platform::WaveFormat{}; }

    // A device with the primary buffer set to the game's format and a ring of
    // `bytes`, filled with `fill`.
    struct Opened {
        std::unique_ptr<platform::AudioDevice> device;
        std::unique_ptr<platform::SoundBuffer> primary;
        std::unique_ptr<platform::SoundBuffer> ring;
    };
    static Opened open(std::uint8_t fill = 128) {
        Opened o;
        o.device = platform::systemAudio().openDevice();
        if (!o.device || !o.device->setCooperativeLevel(true))
            return o;
        o.primary = o.device->createPrimaryBuffer();
        if (!o.primary || !o.primary->setFormat(stereo()))
            return o;
        o.ring = o.device->createStreamBuffer(stereo(), kRingSize);
        platform::LockedRegions r;
        if (o.ring && o.ring->lock(0, kRingSize, r)) {
            std::fill(r.first, r.first + r.firstBytes, fill);
            o.ring->unlock(r);
        }
        return o;
    }
};

TEST_F(DsoundTest, TheDeviceOpensForExclusiveUseAndTakesTheGamesFormat) {
    const auto start = Clock::now();
    auto device = platform::systemAudio().openDevice();
    const double openMs = msSince(start);
    ASSERT_NE(device, nullptr);
    std::cout << "DirectSound device opened in " << openMs << " ms\n";
    EXPECT_TRUE(device->setCooperativeLevel(true));
    auto primary = device->createPrimaryBuffer();
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->setFormat(stereo()));
    platform::WaveFormat mono = stereo();
    mono.channels = 1;
    mono.blockAlign = 1;
    mono.averageBytesPerSecond = 44100;
    EXPECT_TRUE(primary->setFormat(mono));
    EXPECT_TRUE(primary->setFormat(stereo()));
    platform::LockedRegions r;
    EXPECT_FALSE(primary->lock(0, 16, r)) << "the primary buffer has no ring to write";
    std::uint32_t cursor = 0;
    EXPECT_FALSE(primary->playCursor(cursor));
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
    Opened o = open(128);
    ASSERT_NE(o.ring, nullptr);

    const SplitCase cases[] = {
        {0, kRingSize, kRingSize, 0},       // the prefill: the whole ring, one region
        {0, 1764, 1764, 0},                 // a chunk at the start
        {kRingSize - 1764, 1764, 1764, 0},  // a chunk that ends exactly at the end
        {kRingSize - 100, 1764, 100, 1664}, // a chunk across the end
        {kRingSize - 1, 2, 1, 1},           // one byte on each side
        {1764 * 18, 1764, 1016, 748},       // the 19th chunk of the first lap
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.offset << " + " << c.bytes);
        platform::LockedRegions r;
        ASSERT_TRUE(o.ring->lock(c.offset, c.bytes, r));
        EXPECT_EQ(r.firstBytes, c.firstBytes);
        EXPECT_EQ(r.secondBytes, c.secondBytes);
        EXPECT_EQ(r.second == nullptr, c.secondBytes == 0);
        EXPECT_TRUE(o.ring->unlock(r));
    }

    // Bytes written through a split lock land at the end and at the start of
    // the same ring: read back through a lock of the whole.
    platform::LockedRegions r;
    ASSERT_TRUE(o.ring->lock(kRingSize - 3, 6, r));
    ASSERT_EQ(r.firstBytes, 3u);
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    std::copy(bytes, bytes + 3, r.first);
    std::copy(bytes + 3, bytes + 6, r.second);
    ASSERT_TRUE(o.ring->unlock(r));
    ASSERT_TRUE(o.ring->lock(0, kRingSize, r));
    const std::vector<std::uint8_t> whole(r.first, r.first + r.firstBytes);
    ASSERT_TRUE(o.ring->unlock(r));
    EXPECT_EQ(std::vector<std::uint8_t>(whole.end() - 4, whole.end()),
              (std::vector<std::uint8_t>{128, 1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 4),
              (std::vector<std::uint8_t>{4, 5, 6, 128}));

    platform::LockedRegions refused;
    EXPECT_FALSE(o.ring->lock(0, kRingSize + 1, refused)) << "more than the ring";
    EXPECT_FALSE(o.ring->lock(kRingSize, 1, refused)) << "an offset past the ring";
    EXPECT_FALSE(o.ring->lock(0, 0, refused)) << "nothing";
    ASSERT_TRUE(o.ring->lock(0, 10, r));
    EXPECT_FALSE(o.ring->lock(20, 10, refused)) << "a second lock before the unlock";
    EXPECT_TRUE(o.ring->unlock(r));
    EXPECT_FALSE(o.ring->unlock(r)) << "an unlock without a lock";

    // The settings the stream makes, and the pans the player would give.
    EXPECT_TRUE(o.ring->setVolume(0));
    EXPECT_TRUE(o.ring->setFrequency(44100));
    for (std::int32_t pan : {0, -10000, 10000})
        EXPECT_TRUE(o.ring->setPan(pan)) << "pan " << pan;
}

TEST_F(DsoundTest, ThePlayCursorGoesRoundAtTheFormatsByteRate) {
    Opened o = open();
    ASSERT_NE(o.ring, nullptr);
    std::uint32_t cursor = 1;
    ASSERT_TRUE(o.ring->playCursor(cursor));
    EXPECT_EQ(cursor, 0u) << "the cursor moved before play";
    ASSERT_TRUE(o.ring->play(true));

    // Two and a half seconds: several laps, each advance read well within a
    // lap (the cursor is an offset in the ring).
    std::uint32_t last = 0;
    ASSERT_TRUE(eventually([&] { return o.ring->playCursor(last) && last != 0; }))
        << "the play cursor does not move";
    const auto start = Clock::now();
    std::uint64_t played = 0;
    std::uint32_t highest = 0;
    while (msSince(start) < 2500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::uint32_t now = 0;
        ASSERT_TRUE(o.ring->playCursor(now));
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
    Opened o = open();
    ASSERT_NE(o.ring, nullptr);
    ASSERT_TRUE(o.ring->play(true));
    std::uint32_t cursor = 0;
    auto look = [&] { return o.ring->playCursor(cursor); };

    // A third of a lap with the prefill ahead: nothing is stale yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(look());
    EXPECT_EQ(o.ring->underruns(), 0u);

    // Nothing written after the prefill: once round, the device plays bytes
    // it has played before and goes on doing so, which counts once.
    ASSERT_TRUE(eventually([&] { return look() && o.ring->underruns() >= 1; }))
        << "a starved ring counted no underrun";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(look());
    EXPECT_EQ(o.ring->underruns(), 1u) << "one overtaking counted more than once";

    // A write half a ring ahead of the cursor puts the writer in front again;
    // starved once more, the device overtakes it a second time.
    ASSERT_TRUE(look());
    platform::LockedRegions r;
    ASSERT_TRUE(o.ring->lock((cursor + kRingSize / 2) % kRingSize, 1764, r));
    ASSERT_TRUE(o.ring->unlock(r));
    ASSERT_TRUE(eventually([&] { return look() && o.ring->underruns() >= 2; }))
        << "the second overtaking was not counted";
    EXPECT_EQ(o.ring->underruns(), 2u);

    // A writer that looks at the cursor more than a lap apart still sees the
    // laps it missed.
    ASSERT_TRUE(look());
    ASSERT_TRUE(o.ring->lock((cursor + kRingSize / 2) % kRingSize, 1764, r));
    ASSERT_TRUE(o.ring->unlock(r));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(look());
    EXPECT_EQ(o.ring->underruns(), 3u) << "an overtaking between two distant looks was missed";
}

TEST_F(DsoundTest, StopHoldsTheCursorAndReleaseFreesTheDevice) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "open number " << round + 1);
        Opened o = open();
        ASSERT_NE(o.ring, nullptr);
        ASSERT_TRUE(o.ring->play(true));
        std::uint32_t cursor = 0;
        ASSERT_TRUE(eventually([&] { return o.ring->playCursor(cursor) && cursor > 4096; }));
        EXPECT_TRUE(o.ring->stop());
        EXPECT_TRUE(o.primary->stop());
        std::uint32_t stopped = 0;
        ASSERT_TRUE(o.ring->playCursor(stopped));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::uint32_t later = 0;
        ASSERT_TRUE(o.ring->playCursor(later));
        EXPECT_EQ(later, stopped) << "the cursor moved after stop";
        // Released in the stream's order: the buffers, then the device.
        o.primary.reset();
        o.ring.reset();
        o.device.reset();
    }

    // The stream's own open and close, twice over.
    AudioStream stream(platform::systemAudio());
    for (bool stereo : {true, false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        ASSERT_TRUE(stream.open(stereo));
        EXPECT_TRUE(stream.hasRing());
        EXPECT_EQ(stream.waveFormat().channels, stereo ? 2 : 1);
        stream.close();
        EXPECT_FALSE(stream.hasRing());
    }
}

TEST_F(DsoundTest, ThePlayerPlaysOnTheDeviceAndStopsWithinItsBound) {
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    TunePlayer player(&song, true, platform::systemAudio());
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
    EXPECT_EQ(platform::systemAudio().openDevice(), nullptr);
    AudioStream stream(platform::systemAudio());
    EXPECT_FALSE(stream.open(true));
    EXPECT_FALSE(stream.hasRing());
    std::vector<std::uint8_t> image = audioTestSong();
    SongModule song(image.data(), image.size());
    TunePlayer player(&song, true, platform::systemAudio());
    EXPECT_EQ(player.start(), kStartOpenFailed);
    EXPECT_FALSE(player.running());
    EXPECT_EQ(player.stop(), 0);
}

} // namespace

// The mixer's device side on the fake audio system: how the output is opened
// and released, and how chunks go into the 32768-byte ring against a play
// cursor the test moves by hand.
#include "platform/fake/fake_audio.h"
#include "player/audio_stream.h"
#include "player/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using fake_audio::FakeAudioSystem;
using Calls = std::vector<std::string>;

namespace {

constexpr std::uint32_t kStereoChunk = 1764;

// A chunk whose bytes name it: chunk n holds n, n+1, n+2, ...
std::vector<std::uint8_t> chunk(int n, std::uint32_t size = kStereoChunk) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        bytes[i] = std::uint8_t(n * 7 + int(i));
    }
    return bytes;
}

struct RingTest : ::testing::Test {
    FakeAudioSystem audio;
    AudioStream stream{audio};
    EventObject stop{true};

    void SetUp() override { stream.setStopEvent(stop.handle()); }

    void submit(const std::vector<std::uint8_t>& bytes) {
        stream.submit(bytes.data(), std::uint32_t(bytes.size()));
    }
    // Submits on another thread; the future is ready once submit() returns.
    std::future<void> submitAsync(std::vector<std::uint8_t> bytes) {
        return std::async(std::launch::async, [this, bytes = std::move(bytes)] { submit(bytes); });
    }
    std::vector<fake_audio::Write> chunkWrites() const { return audio.writes(); }
};

bool finishes(std::future<void>& f, int ms) {
    return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

TEST_F(RingTest, OpenAsksForTheFormatAndARingThatStartsSilent) {
    ASSERT_TRUE(stream.open(true));
    EXPECT_EQ(audio.calls(), (Calls{"openOutput 2 44100 32768"}));
    EXPECT_EQ(audio.outputFormat().bytesPerSecond(), 88200u);
    EXPECT_EQ(audio.ring(), std::vector<std::uint8_t>(kRingSize, 128));
    EXPECT_EQ(stream.writeCursor(), 0u);
    EXPECT_TRUE(stream.hasRing());
}

TEST_F(RingTest, CloseReleasesTheOutputOnceAndIsSafeToRepeat) {
    ASSERT_TRUE(stream.open(true));
    stream.close();
    stream.close();
    EXPECT_EQ(audio.calls(), (Calls{"openOutput 2 44100 32768", "close"}));
    EXPECT_EQ(audio.liveObjects(), 0);
    EXPECT_FALSE(stream.hasRing());
    // Opening again releases nothing twice and starts at the ring's start.
    ASSERT_TRUE(stream.open(true));
    submit(chunk(1));
    ASSERT_TRUE(stream.open(true));
    EXPECT_EQ(audio.liveObjects(), 1);
    EXPECT_EQ(stream.writeCursor(), 0u);
}

TEST_F(RingTest, MonoUsesOneChannelAndWritesChunksOf882Bytes) {
    ASSERT_TRUE(stream.open(false));
    auto f = audio.outputFormat();
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.framesPerSecond, 44100u);
    EXPECT_EQ(f.bytesPerSecond(), 44100u);
    submit(chunk(1, 882));
    submit(chunk(2, 882));
    auto writes = chunkWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].offset, 882u);
    EXPECT_EQ(writes[1].bytes, chunk(2, 882));
    EXPECT_EQ(stream.writeCursor(), 1764u);
}

TEST_F(RingTest, WithoutAnOutputNothingIsWrittenAndNothingWaits) {
    audio.failing.insert("openOutput");
    EXPECT_FALSE(stream.open(true));
    EXPECT_FALSE(stream.hasRing());
    EXPECT_EQ(audio.liveObjects(), 0);
    EXPECT_FALSE(stream.hasRoomFor(kStereoChunk));
    submit(chunk(1));
    EXPECT_EQ(audio.countCalls("lock"), 0);
    EXPECT_EQ(stream.writeCursor(), 0u);
}

TEST_F(RingTest, EqualCursorsMeanAWholeFreeRingFilledAtOnce) {
    ASSERT_TRUE(stream.open(true));
    // 18 chunks of 1764 bytes fit in 32768 (31752 bytes); none waits.
    for (int n = 0; n < 18; ++n) {
        submit(chunk(n));
    }
    auto writes = chunkWrites();
    ASSERT_EQ(writes.size(), 18u);
    for (int n = 0; n < 18; ++n) {
        EXPECT_EQ(writes[std::size_t(n)].offset, std::uint32_t(n) * kStereoChunk);
        EXPECT_EQ(writes[std::size_t(n)].bytes, chunk(n));
    }
    EXPECT_EQ(stream.writeCursor(), 31752u);
    EXPECT_TRUE(stream.hasRoomFor(1015));
    EXPECT_FALSE(stream.hasRoomFor(1016));

    // 1016 bytes free: the 19th chunk waits for the device.
    const auto readsBefore = audio.cursorReads();
    auto pending = submitAsync(chunk(18));
    // The wait must look at the play cursor again and again; on a busy
    // machine the second look can take a while to come, so wait for it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (audio.cursorReads() - readsBefore < 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(audio.cursorReads() - readsBefore, 2u)
        << "the wait should look at the play cursor again";
    EXPECT_FALSE(finishes(pending, 0)) << "the chunk must wait while the ring is full";
    stop.set();
    ASSERT_TRUE(finishes(pending, 1000));
    EXPECT_EQ(chunkWrites().size(), 18u);
}

TEST_F(RingTest, AWriteAcrossTheEndSplitsIntoTwoRegionsAndTheCursorWraps) {
    ASSERT_TRUE(stream.open(true));
    for (int n = 0; n < 18; ++n) {
        submit(chunk(n));
    }
    // The device played the first 749 bytes: 1016 + 749 = 1765 free.
    audio.playCursor = 749;
    submit(chunk(18));
    auto writes = chunkWrites();
    ASSERT_EQ(writes.size(), 19u);
    EXPECT_EQ(writes.back().offset, 31752u);
    EXPECT_EQ(stream.writeCursor(), 748u);
    auto ring = audio.ring();
    auto c = chunk(18);
    EXPECT_TRUE(std::equal(c.begin(), c.begin() + 1016, ring.begin() + 31752));
    EXPECT_TRUE(std::equal(c.begin() + 1016, c.end(), ring.begin()));
    EXPECT_EQ(ring[748], chunk(0)[748]) << "the byte under the play cursor must stay";
}

TEST_F(RingTest, TheRingIsNeverFilledToTheLastByte) {
    ASSERT_TRUE(stream.open(true));
    for (int n = 0; n < 18; ++n) {
        submit(chunk(n));
    }
    // Exactly one chunk free: writing it would make the cursors equal, and
    // the next chunk would then take the full ring for an empty one.
    audio.playCursor = 748;
    EXPECT_FALSE(stream.hasRoomFor(kStereoChunk));
    auto pending = submitAsync(chunk(18));
    EXPECT_FALSE(finishes(pending, 60));
    audio.playCursor = 749;
    ASSERT_TRUE(finishes(pending, 1000));
    EXPECT_FALSE(stream.hasRoomFor(kStereoChunk)) << "the ring is full again";
    EXPECT_EQ(chunkWrites().back().offset, 31752u);
}

TEST_F(RingTest, TheWriterFollowsThePlayCursorRoundTheRing) {
    ASSERT_TRUE(stream.open(true));
    // Three laps; once the ring is full the device has always played just
    // enough to make room for the next chunk.
    std::uint32_t written = 0;
    for (int n = 0; n < 60; ++n) {
        if (n >= 18) {
            audio.playCursor = (written + kStereoChunk + 1) % kRingSize;
        }
        submit(chunk(n));
        written += kStereoChunk;
    }
    auto writes = chunkWrites();
    ASSERT_EQ(writes.size(), 60u);
    for (std::size_t n = 0; n < writes.size(); ++n) {
        EXPECT_EQ(writes[n].offset, (n * kStereoChunk) % kRingSize) << "chunk " << n;
    }
    EXPECT_EQ(stream.writeCursor(), (60 * kStereoChunk) % kRingSize);
}

TEST_F(RingTest, AFailedLockDropsTheChunkAndStillAdvancesTheCursor) {
    ASSERT_TRUE(stream.open(true));
    submit(chunk(0));
    audio.failingLocks = 1;
    submit(chunk(1));
    submit(chunk(2));
    auto writes = chunkWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, chunk(0));
    EXPECT_EQ(writes[1].offset, 2 * kStereoChunk);
    EXPECT_EQ(writes[1].bytes, chunk(2));
    auto ring = audio.ring();
    EXPECT_EQ(ring[kStereoChunk], 128) << "the lost chunk's place keeps the old bytes";
    EXPECT_EQ(stream.writeCursor(), 3 * kStereoChunk);
}

TEST_F(RingTest, AStopEndsTheWaitOnADeviceThatNeverPlays) {
    ASSERT_TRUE(stream.open(true));
    for (int n = 0; n < 18; ++n) {
        submit(chunk(n));
    }
    auto pending = submitAsync(chunk(18));
    EXPECT_FALSE(finishes(pending, 30));
    const auto asked = std::chrono::steady_clock::now();
    stop.set();
    ASSERT_TRUE(finishes(pending, 1000));
    const auto took = std::chrono::steady_clock::now() - asked;
    // One poll interval at most; the bound is loose for a busy machine.
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_EQ(stream.writeCursor(), 31752u) << "a chunk given up on is not counted as written";
}

TEST_F(RingTest, OversizedOrEmptyChunksAreRefused) {
    ASSERT_TRUE(stream.open(true));
    std::vector<std::uint8_t> huge(kRingSize, 1);
    submit(huge);
    submit({});
    EXPECT_EQ(chunkWrites().size(), 0u);
    EXPECT_EQ(stream.writeCursor(), 0u);
}

} // namespace

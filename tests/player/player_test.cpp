// The player on the fake audio system: start and its result codes, the
// non-blocking step driven by hand, the worker streaming the same bytes as
// the offline render, and stop ending the worker promptly even when the
// device never plays.
#include "music/song_render.h"
#include "platform/fake/fake_audio.h"
#include "player/tune_player.h"

#include "tests/player/eventually.h"
#include "tests/player/test_song.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

using fake_audio::FakeAudioSystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kChunk = 1764;

struct PlayerTest : ::testing::Test {
    FakeAudioSystem audio;
    std::vector<std::uint8_t> image = audioTestSong();
    std::unique_ptr<SongModule> song;
    std::unique_ptr<TunePlayer> player;

    void make(std::vector<std::uint8_t> bytes) {
        image = std::move(bytes);
        song = std::make_unique<SongModule>(image.data(), image.size());
        ASSERT_EQ(song->load(), kLoadOk);
        player = std::make_unique<TunePlayer>(*song, true, audio);
    }
    void SetUp() override { make(image); }

    // Chunk writes so far.
    std::size_t chunksWritten() const { return audio.writes().size(); }

    // The bytes `chunks` chunks of the offline renderer make.
    static std::vector<std::uint8_t> rendered(std::uint64_t chunks) {
        std::vector<std::uint8_t> copy = audioTestSong();
        ByteCollector out;
        EXPECT_EQ(renderSong(copy, chunks, true, out), 0);
        return out.data;
    }
};

TEST_F(PlayerTest, TheWorkerStreamsTheOfflineRenderChunkByChunk) {
    ASSERT_EQ(player->start(), 0);
    EXPECT_TRUE(player->running());
    // A whole free ring: 18 chunks go in at once, then the worker waits.
    ASSERT_TRUE(eventually([&] { return chunksWritten() == 18; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(chunksWritten(), 18u) << "the worker wrote into a full ring";

    // Play on, a chunk's worth at a time, for two laps of the ring.
    std::uint32_t written = 18 * kChunk;
    for (int n = 18; n < 60; ++n) {
        audio.playCursor = (written + kChunk + 1) % kRingSize;
        ASSERT_TRUE(eventually([&] { return chunksWritten() == std::size_t(n) + 1; }))
            << "chunk " << n << " was not written";
        written += kChunk;
    }
    player->stop();
    EXPECT_FALSE(player->running());

    std::vector<std::uint8_t> streamed;
    auto writes = audio.writes();
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].offset, (i * kChunk) % kRingSize) << "chunk " << i;
        streamed.insert(streamed.end(), writes[i].bytes.begin(), writes[i].bytes.end());
    }
    auto expected = rendered(writes.size());
    ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](int b) { return b != 128; }),
              10000)
        << "the test song should be heard well before chunk 60";
    ASSERT_EQ(streamed.size(), expected.size());
    EXPECT_TRUE(streamed == expected) << "the streamed bytes differ from the offline render";
    EXPECT_EQ(audio.liveObjects(), 0);
}

TEST_F(PlayerTest, StopEndsAWorkerBlockedOnADeviceThatNeverPlays) {
    ASSERT_EQ(player->start(), 0);
    ASSERT_TRUE(eventually([&] { return chunksWritten() == 18; }));
    // The worker now polls the play cursor, which never moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const auto asked = Clock::now();
    EXPECT_EQ(player->stop(), 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    std::cout << "stop with a stalled device took " << ms << " ms\n";
    // Asked for within 100 ms; the bound is loose for a shared machine.
    EXPECT_LT(ms, 1000.0);
    EXPECT_FALSE(player->running());
    EXPECT_EQ(audio.liveObjects(), 0);
    EXPECT_EQ(chunksWritten(), 18u);
}

TEST_F(PlayerTest, StopIsSafeToRepeatAndBeforeStart) {
    EXPECT_EQ(player->stop(), 0);
    make(audioTestSong());
    ASSERT_EQ(player->start(), 0);
    EXPECT_EQ(player->stop(), 0);
    EXPECT_EQ(player->stop(), 0);
    EXPECT_EQ(audio.liveObjects(), 0);
    // Destroying a running player stops it too.
    make(audioTestSong());
    ASSERT_EQ(player->start(), 0);
    player.reset();
    EXPECT_EQ(audio.liveObjects(), 0);
}

TEST_F(PlayerTest, AStoppedPlayerRefusesToStartAgainAndOpensNothing) {
    ASSERT_EQ(player->start(), 0);
    ASSERT_TRUE(eventually([&] { return chunksWritten() == 18; }));
    player->stop();
    const auto calls = audio.calls().size();
    // The stop request stays, so a worker would end before its first step:
    // start says so instead of reporting a player that plays.
    EXPECT_EQ(player->start(), kStartTimerFailed);
    EXPECT_FALSE(player->running());
    EXPECT_EQ(audio.calls().size(), calls) << "the device was opened again";
    EXPECT_EQ(audio.liveObjects(), 0);
    // Stopped before it ever started: the same.
    make(audioTestSong());
    player->stop();
    EXPECT_EQ(player->start(), kStartTimerFailed);
    EXPECT_EQ(audio.countCalls("openOutput"), 1);
}

// The kernel objects this process holds, events among them: its handles on
// Windows, its open descriptors elsewhere. None when the system does not
// count them (Wine reports no handles at all).
std::optional<std::size_t> openDescriptors() {
#ifdef _WIN32
    DWORD handles = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &handles) || handles == 0) {
        return std::nullopt;
    }
    return handles;
#else
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::size_t(std::distance(fds, std::filesystem::directory_iterator()));
#endif
}

TEST_F(PlayerTest, AStartRetriedAfterAFailedTimerLeavesNoEventBehind) {
    const std::optional<std::size_t> before = openDescriptors();
    audio.failing.insert("startTimer");
    EXPECT_EQ(player->start(), kStartTimerFailed);
    EXPECT_EQ(player->start(), kStartTimerFailed);
    audio.failing.clear();
    ASSERT_EQ(player->start(), 0);
    EXPECT_TRUE(player->running());
    player->stop();
    if (!before) {
        GTEST_SKIP() << "the starts ran; this system does not count the process's handles";
    }
    EXPECT_EQ(openDescriptors(), before) << "a timer event of a failed start was never closed";
}

struct StartFailure {
    const char* failing; // fake step that fails; "unloaded": the song was never loaded
    int code;
};

TEST_F(PlayerTest, StartFailuresGiveTheirCodesAndStopReleasesEverything) {
    const StartFailure cases[] = {
        {"unloaded", kLoadNotV3},
        {"openOutput", kStartOpenFailed},
        {"startTimer", kStartTimerFailed},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.failing);
        FakeAudioSystem fake;
        std::vector<std::uint8_t> bytes = audioTestSong();
        SongModule s(bytes.data(), bytes.size());
        if (std::string(c.failing) == "unloaded") {
            EXPECT_FALSE(s.loaded);
        } else {
            ASSERT_EQ(s.load(), kLoadOk);
            fake.failing.insert(c.failing);
        }
        TunePlayer p(s, true, fake);
        EXPECT_EQ(p.start(), c.code);
        EXPECT_FALSE(p.running());
        EXPECT_EQ(p.stop(), 0);
        EXPECT_EQ(fake.liveObjects(), 0);
        EXPECT_EQ(fake.countCalls("openOutput"), c.code == kLoadNotV3 ? 0 : 1);
        EXPECT_TRUE(fake.writes().empty()) << "a player that failed to start wrote";
    }
}

// The step without a worker, as a driver with no threads calls it: it fills
// what the ring has room for and returns, never waiting.
TEST_F(PlayerTest, PumpWritesWhileTheRingHasRoomAndNeverWaits) {
    EXPECT_EQ(player->pump(), 0) << "nothing is open yet";
    ASSERT_EQ(player->open(), 0);
    EXPECT_FALSE(player->running());
    EXPECT_EQ(player->pump(), 18) << "a whole free ring takes 18 chunks";
    const auto before = Clock::now();
    EXPECT_EQ(player->pump(), 0) << "a full ring";
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(kRingPollMs))
        << "the step waited for room";

    // The device plays on by one chunk, then by three at once.
    std::uint32_t written = 18 * kChunk;
    audio.playCursor = (written + kChunk + 1) % kRingSize;
    EXPECT_EQ(player->pump(), 1);
    written += kChunk;
    audio.playCursor = (written + 3 * kChunk + 1) % kRingSize;
    EXPECT_EQ(player->pump(), 3);
    EXPECT_EQ(player->pump(), 0);

    std::vector<std::uint8_t> streamed;
    for (const auto& w : audio.writes()) {
        streamed.insert(streamed.end(), w.bytes.begin(), w.bytes.end());
    }
    EXPECT_EQ(chunksWritten(), 22u);
    EXPECT_TRUE(streamed == rendered(22)) << "the pumped bytes differ from the offline render";
    player->stop();
    EXPECT_EQ(player->pump(), 0) << "a stopped player has no ring";
    EXPECT_EQ(audio.liveObjects(), 0);
}

} // namespace

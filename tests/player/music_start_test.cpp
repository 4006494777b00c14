// The process-level music start and stop on the fake audio system and the
// fake platform's message boxes.
#include "app/music.h"
#include "platform/fake/fake_audio.h"
#include "platform/fake/fake_platform.h"
#include "player/tune_player.h"

#include "tests/player/test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using fake_audio::FakeAudioSystem;

namespace {

// Each test gets a fresh fake audio system and its own copy of the test song; SetUp clears the
// fake platform's shown boxes, and TearDown stops the music so no player or song carries into the
// next test.
struct MusicStartTest : ::testing::Test {
    FakeAudioSystem audio;
    std::vector<std::uint8_t> module = audioTestSong();

    void SetUp() override { fake_platform::reset(); }
    void TearDown() override { stopMusicPlayer(); }

    void start() { startMusicPlayer(audio, {module.data(), module.size()}); }
    const std::vector<fake_platform::ShownBox>& boxes() { return fake_platform::state().boxes; }
};

// The ASSERT only returns from this helper, so with a wrong box count the field checks are skipped
// but the calling test still runs on.
void expectOneMusicBox(const std::vector<fake_platform::ShownBox>& boxes, const char* text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::None);
}

TEST_F(MusicStartTest, PlaysWithoutAnyMessageAndStopReleasesEverything) {
    start();
    EXPECT_TRUE(boxes().empty());
    ASSERT_NE(currentPlayer(), nullptr);
    EXPECT_TRUE(currentPlayer()->running());
    EXPECT_EQ(audio.liveObjects(), 1);
    stopMusicPlayer();
    EXPECT_EQ(currentPlayer(), nullptr);
    EXPECT_EQ(currentSong(), nullptr);
    EXPECT_EQ(audio.liveObjects(), 0);
    // A second stop with nothing playing must be harmless: nothing is left to release.
    stopMusicPlayer();
}

TEST_F(MusicStartTest, ALoadedModuleIsACopyTheEmbeddedBytesStayAsStored) {
    const std::vector<std::uint8_t> stored = module;
    start();
    EXPECT_EQ(module, stored);
}

TEST_F(MusicStartTest, ARejectedModuleSaysNoRvModuleAndMakesNoPlayer) {
    // Three inputs the loader must refuse: an empty buffer, the first 100 bytes of a good song,
    // and a good song with byte 26 changed.
    const std::vector<std::vector<std::uint8_t>> rejected = {
        {},                                                              // nothing embedded
        std::vector<std::uint8_t>(module.begin(), module.begin() + 100), // cut short
        [&] {
            auto m = module;
            m[26] = 'X'; // not a tag this player knows
            return m;
        }(),
    };
    for (const auto& bytes : rejected) {
        SCOPED_TRACE(bytes.size());
        // Resetting per case leaves only this input's box to check; the openOutput count staying 0
        // over every case shows rejection comes before any device is opened.
        fake_platform::reset();
        startMusicPlayer(audio, {bytes.data(), bytes.size()});
        expectOneMusicBox(boxes(), "No RV module");
        EXPECT_EQ(currentSong(), nullptr);
        EXPECT_EQ(currentPlayer(), nullptr);
        EXPECT_EQ(audio.countCalls("openOutput"), 0);
    }
}

TEST_F(MusicStartTest, AnyStartFailureSaysDirectXErrorOnceAndTheGameGoesOn) {
    // Each step fails in turn on its own fake, so no failure carries over from the case before.
    for (const char* step : {"openOutput", "startTimer"}) {
        SCOPED_TRACE(step);
        fake_platform::reset();
        FakeAudioSystem failing;
        failing.failing.insert(step);
        startMusicPlayer(failing, {module.data(), module.size()});
        expectOneMusicBox(boxes(), "Direct-X error");
        // The silent player stays until the music stops.
        ASSERT_NE(currentPlayer(), nullptr);
        EXPECT_FALSE(currentPlayer()->running());
        stopMusicPlayer();
        EXPECT_EQ(currentPlayer(), nullptr);
        EXPECT_EQ(failing.liveObjects(), 0);
        // The box count is still 1, so the stop itself showed no message.
        EXPECT_EQ(boxes().size(), 1u) << "stopping showed another box";
    }
}

TEST_F(MusicStartTest, StartingTwiceReleasesTheFirstSongAndPlayerFirst) {
    start();
    const SongModule* firstSong = currentSong();
    ASSERT_NE(firstSong, nullptr);
    start();
    // The first openOutput is the first logged call, so searching from the second entry finds the
    // second start's openOutput; the first close must come before it.
    auto calls = audio.calls();
    auto second = std::find_if(calls.begin() + 1, calls.end(), [](const std::string& line) {
        return line.rfind("openOutput", 0) == 0;
    });
    ASSERT_NE(second, calls.end());
    auto released = std::find(calls.begin(), calls.end(), "close");
    EXPECT_LT(released - calls.begin(), second - calls.begin())
        << "the first output was still open when the second was made";
    // One close and one live object: the first output was released exactly once and only the
    // second one remains.
    EXPECT_EQ(audio.countCalls("close"), 1);
    EXPECT_EQ(audio.liveObjects(), 1);
    ASSERT_NE(currentPlayer(), nullptr);
    EXPECT_TRUE(currentPlayer()->running());
    EXPECT_TRUE(boxes().empty());
}

} // namespace

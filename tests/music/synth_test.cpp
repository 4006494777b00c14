// The synth engine, driven by small songs written in the song source format:
// one synth note on voice 0 at speed 255, so that no other row disturbs the
// modulators for a long while.
#include "music/sequencer.h"
#include "tools/songc/song_compiler.h"

#include "module_builder.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsong;

namespace {

constexpr int kFirstRowTick = 22;

struct SynthFixture : ::testing::Test {
    std::vector<std::uint8_t> image;
    std::unique_ptr<SongModule> song;
    std::unique_ptr<Sequencer> player;
    int ticks = 0;

    // `tables` and `synth` are source lines; the synth is instrument "lead",
    // played as C-3 on row 0 with `effect` (an effect word, or empty).
    void play(const std::string& tables, const std::string& synth, const std::string& effect = "") {
        const std::string source = "song \"SYNTH\"\n" + tables + "\nsynth lead\n" + synth +
                                   "\nend\n"
                                   "pattern one\n  C-3 lead speed:255\n  --- " +
                                   effect +
                                   "\n  --- *14\nend\n"
                                   "pattern rest\n  --- *16\nend\n"
                                   "steps\n  one | rest | rest | rest\nend\n";
        std::string error;
        auto module = compileSong(source, SongLayout::V3, &error);
        ASSERT_TRUE(module) << error << "\n" << source;
        start(std::move(*module));
    }
    void start(std::vector<std::uint8_t> bytes) {
        image = std::move(bytes);
        song = std::make_unique<SongModule>(image.data(), image.size());
        ASSERT_EQ(song->load(), kLoadOk);
        player = std::make_unique<Sequencer>(*song, true);
        ticks = 0;
        player->open();
    }
    void tickTo(int n) {
        while (ticks < n) {
            player->renderChunk();
            ++ticks;
        }
    }
    const MixChannel& channel() { return *player->mixer().channel(0); }
    const Voice& voice() { return player->voice(0); }
    const std::uint8_t* buffer() { return player->waveformBuffer(0); }
    bool overlayShown() {
        return channel().overlayData == buffer() && channel().overlayFirst == 0 &&
               channel().overlayCount == 32;
    }
};

// Table 0 after loading: 0 100 0 100 0 100, then the centre level.
const char* kWave = "table wave levels 0 100 0 100 0 100\n";
std::uint8_t waveByte(int i) {
    return i < 6 ? (i % 2 ? 100 : 0) : 128;
}

} // namespace

TEST_F(SynthFixture, AdsrOnceAndLoop) {
    for (const char* mode : {"once", "loop"}) {
        play(std::string(kWave) + "table env levels 255 192 128 64",
             "wave wave length=64\nvolume 64\nadsr env length=4 speed=1 mode=" + std::string(mode));
        // The trigger starts at (255 * 64) >> 8.
        tickTo(kFirstRowTick);
        EXPECT_EQ(channel().volume, 63) << mode;
        const int expected[] = {63, 48, 32, 16};
        for (int i = 0; i < 4; ++i) {
            tickTo(kFirstRowTick + 1 + i);
            EXPECT_EQ(channel().volume, expected[i]) << mode << " tick " << ticks;
        }
        tickTo(kFirstRowTick + 5);
        const bool once = std::string(mode) == "once";
        EXPECT_EQ(voice().adsrMode, once ? 0 : 2);
        EXPECT_EQ(channel().volume, once ? 16 : 63) << mode;
    }
}

TEST_F(SynthFixture, AdsrSpeedZeroStepsEvery256Ticks) {
    play(std::string(kWave) + "table env levels 100 200",
         "wave wave length=64\nvolume 64\nadsr env length=2 speed=0 mode=loop");
    // The countdown starts at the speed, 0, and wraps to 255: the first step
    // (position 0 again, volume (100 * 64) >> 8) comes 256 ticks after the
    // trigger, the second 256 ticks later.
    tickTo(kFirstRowTick + 255);
    EXPECT_EQ(voice().adsrPosition, 0);
    tickTo(kFirstRowTick + 256);
    EXPECT_EQ(voice().adsrPosition, 1);
    EXPECT_EQ(channel().volume, 25);
    tickTo(kFirstRowTick + 511);
    EXPECT_EQ(channel().volume, 25);
    tickTo(kFirstRowTick + 512);
    EXPECT_EQ(channel().volume, 50);
}

TEST_F(SynthFixture, LfoOffsetsAndDepthZero) {
    struct Case {
        int depth;
        int offsets[3];
    };
    for (Case c : {Case{0, {10, -10, 0}}, Case{1, {10, -10, 0}}, Case{3, {3, -3, 0}}}) {
        play(std::string(kWave) + "table wobble levels 138 118 128",
             "wave wave length=64\nlfo wobble depth=" + std::to_string(c.depth) +
                 " length=3 delay=0 speed=1 mode=loop");
        for (int i = 0; i < 3; ++i) {
            tickTo(kFirstRowTick + 1 + i);
            EXPECT_EQ(channel().step, 44100.0 / frequencyOf(std::uint16_t(856 + c.offsets[i])))
                << "depth " << c.depth << " tick " << ticks;
            EXPECT_EQ(voice().period, 856);
        }
    }
}

TEST_F(SynthFixture, EgInvertsTheFirstLevelOverEightBytes) {
    play(std::string(kWave) + "table eg levels 255 7 8 64",
         "wave wave length=64\neg eg length=4 delay=0 speed=1 mode=once");
    tickTo(kFirstRowTick);
    EXPECT_EQ(channel().overlayCount, 0); // the table itself plays until a step
    const int inverted[] = {31, 0, 1, 8};
    for (int step = 0; step < 4; ++step) {
        tickTo(kFirstRowTick + 1 + step);
        for (int i = 0; i < kWaveformBufferSize; ++i) {
            const std::uint8_t original = waveByte(i);
            ASSERT_EQ(buffer()[i], i < inverted[step] ? 255 - original : original)
                << "step " << step << " byte " << i;
        }
        EXPECT_TRUE(overlayShown());
    }
    EXPECT_EQ(voice().egMode, 0);
}

TEST_F(SynthFixture, DelaysPostponeTheFirstStep) {
    play(std::string(kWave) + "table eg levels 255",
         "wave wave length=64\neg eg length=1 delay=3 speed=1 mode=loop");
    // Delay 3: the countdown starts at 4, so the first step is the 4th tick
    // after the trigger.
    tickTo(kFirstRowTick + 3);
    EXPECT_EQ(buffer()[0], 0);
    tickTo(kFirstRowTick + 4);
    EXPECT_EQ(buffer()[0], 255);
}

TEST_F(SynthFixture, SmoothingUsesTheUpdatedLeftNeighbour) {
    // Parameter 0: smooth once, then again only 256 ticks later.
    play(kWave, "wave wave length=64\nfx smooth param=0 delay=0");
    tickTo(kFirstRowTick + 1);
    const std::uint8_t once[] = {0, 0, 50, 25, 62, 95, 111};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(buffer()[i], once[i]) << i;
    }
    EXPECT_EQ(buffer()[31], 128);
    EXPECT_TRUE(overlayShown());
    tickTo(kFirstRowTick + 256);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(buffer()[i], once[i]) << i;
    }
    tickTo(kFirstRowTick + 257);
    const std::uint8_t twice[] = {0, 25, 25, 43, 69, 90};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buffer()[i], twice[i]) << i;
    }
}

TEST_F(SynthFixture, MorphsMoveEveryTick) {
    struct Case {
        int type;
        std::uint8_t afterOne[2];
        std::uint8_t afterTwo[2];
    };
    // Bytes 0 and 1 start at 0 and 100; step 10. Type 2 aims at the inverted
    // wave (255, 155), 3 and 5 at the wave itself (equal bytes move down, with
    // 8-bit wrap), 4 at the next table (50, 100), 6 changes nothing.
    // clang-format off
    const Case cases[] = {
        {.type = 2, .afterOne = {10, 110}, .afterTwo = {20, 120}},
        {.type = 3, .afterOne = {246, 90}, .afterTwo = {236, 100}},
        {.type = 5, .afterOne = {246, 90}, .afterTwo = {236, 100}},
        {.type = 4, .afterOne = {10, 90}, .afterTwo = {20, 100}},
        {.type = 6, .afterOne = {0, 100}, .afterTwo = {0, 100}},
    };
    // clang-format on
    for (const Case& c : cases) {
        play(std::string(kWave) + "table next levels 50 100",
             "wave wave length=64\nfx " + std::to_string(c.type) + " param=10 delay=0");
        tickTo(kFirstRowTick + 1);
        EXPECT_EQ(buffer()[0], c.afterOne[0]) << "type " << c.type;
        EXPECT_EQ(buffer()[1], c.afterOne[1]) << "type " << c.type;
        EXPECT_TRUE(overlayShown()) << "type " << c.type;
        tickTo(kFirstRowTick + 2);
        EXPECT_EQ(buffer()[0], c.afterTwo[0]) << "type " << c.type;
        EXPECT_EQ(buffer()[1], c.afterTwo[1]) << "type " << c.type;
    }
}

TEST_F(SynthFixture, FilterEffectsChangeTheTypeOfASoundingNote) {
    // Effect 11 on row 1 turns a plain synth into a morph toward the inverse.
    play(kWave, "wave wave length=64\nfx 0 param=10", ".. fxtype:2");
    tickTo(kFirstRowTick + 254);
    EXPECT_EQ(channel().overlayCount, 0);
    tickTo(kFirstRowTick + 255); // row 1
    EXPECT_EQ(voice().fxType, 2);
    tickTo(kFirstRowTick + 256);
    EXPECT_EQ(buffer()[0], 10);
}

TEST_F(SynthFixture, ModDrivesTheLastByteAndEndsTheVoiceTick) {
    for (const char* mode : {"once", "loop"}) {
        // Vibrato on the note: skipped on every tick where MOD steps.
        const std::string source = std::string("song \"MOD\"\n") + kWave +
                                   "table steps levels 7 9\nsynth lead\nwave wave length=64\n"
                                   "mod steps length=2 speed=1 delay=0 mode=" +
                                   mode +
                                   "\nend\npattern one\n  C-3 lead vibrato:2\n  --- *15\nend\n"
                                   "pattern rest\n  --- *16\nend\n"
                                   "steps\n  one | rest | rest | rest\nend\n";
        std::string error;
        auto module = compileSong(source, SongLayout::V3, &error);
        ASSERT_TRUE(module) << error;
        start(std::move(*module));
        tickTo(kFirstRowTick + 1);
        EXPECT_EQ(buffer()[31], 7) << mode;
        EXPECT_TRUE(overlayShown());
        // Without MOD the vibrato would play period 856 - 32 on this tick.
        EXPECT_EQ(channel().step, 44100.0 / 4096) << mode;
        tickTo(kFirstRowTick + 2);
        EXPECT_EQ(buffer()[31], 9) << mode;
        tickTo(kFirstRowTick + 3);
        const bool once = std::string(mode) == "once";
        EXPECT_EQ(voice().modMode, once ? 0 : 2);
        EXPECT_EQ(buffer()[31], once ? 9 : 7) << mode;
        // Vibrato phase 1 (+64 / 2) once MOD has stopped.
        EXPECT_EQ(channel().step, 44100.0 / frequencyOf(once ? 888 : 856)) << mode;
    }
}

TEST_F(SynthFixture, AQuietSynthNeverSetsAnOverlay) {
    play(kWave, "wave wave length=64\nvolume 40");
    tickTo(kFirstRowTick);
    EXPECT_EQ(channel().volume, 40);
    EXPECT_EQ(channel().data, song->synthTables);
    tickTo(kFirstRowTick + 300);
    EXPECT_EQ(channel().overlayCount, 0);
    EXPECT_TRUE(channel().playing);
}

// Modules the compiler would refuse, written byte by byte.
TEST(SynthBounds, ReadsPastTheTablesGiveTheCentreLevel) {
    ModuleBuilder b;
    b.tables.resize(1);
    for (int i = 0; i < kSynthTableSize; ++i) {
        b.tables[0][i] = 127;
    }
    SynthSettings s = plainSynth(0);
    s.adsrMode = 2;
    s.adsrTable = 0;
    s.adsrLength = 100; // runs past the only table
    s.adsrSpeed = 1;
    s.fxType = 4; // morphs toward table 1, which does not exist
    s.fxParam = 1;
    b.synth(1, s);
    b.synth(2, plainSynth(1)); // its waveform table does not exist
    Pattern p{};
    p[0] = Row{1, 1, 2, 255};
    Pattern q{};
    q[0] = Row{1, 2, 0, 0};
    b.patterns = {p, q};
    b.steps.push_back(Step{StepEntry{1}, StepEntry{2}});
    std::vector<std::uint8_t> image = b.build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    Sequencer player(song, true);
    player.open();
    CaptureOutput out;
    player.mixer().setOutput(&out);
    for (int t = 1; t <= kFirstRowTick + 64; ++t) {
        player.renderChunk();
    }
    // Position 63 (level 255) was read on the last tick; position 64 is past
    // the tables and reads 128.
    EXPECT_EQ(player.mixer().channel(0)->volume, 63);
    player.tick();
    EXPECT_EQ(player.mixer().channel(0)->volume, 32);
    // The morph target past the tables is 128: bytes at 255 move down.
    EXPECT_EQ(player.waveformBuffer(0)[0], 255 - 65);
    // Voice 1's synth has no waveform: its channel runs but stays silent
    // (routed right, so the right side carries nothing).
    EXPECT_EQ(player.mixer().channel(1)->data, nullptr);
    for (std::size_t i = 1; i < out.bytes.size(); i += 2) {
        ASSERT_EQ(out.bytes[i], 128) << i;
    }
}

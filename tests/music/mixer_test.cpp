#include "music/mixer.h"

#include "module_builder.h"

#include <gtest/gtest.h>

using namespace testsong;

namespace {

// A loaded song with sample instruments made for the mixer:
//   1: a ramp of 64 bytes (stored -32..31, so 96..159 after loading), no loop
//   2: 8 bytes 1..8 looping from byte 2 for 4 bytes
//   3: 8 bytes, loop length 1 word (no loop)
//   4: 4 bytes of full scale (127)
//   5: a synth on table 0
//   6: empty, the last sample in the image
struct MixerFixture : ::testing::Test {
    std::vector<std::uint8_t> image;
    std::unique_ptr<SongModule> song;
    CaptureOutput out;

    void SetUp() override {
        ModuleBuilder b;
        b.tables.resize(1);
        for (int i = 0; i < kSynthTableSize; ++i) {
            b.tables[0][i] = std::int8_t(i);
        }
        std::vector<std::int8_t> ramp;
        for (int i = 0; i < 64; ++i) {
            ramp.push_back(std::int8_t(i - 32));
        }
        b.sample(1, ramp);
        b.sample(2, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 2);
        b.sample(3, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1);
        b.sample(4, {127, 127, 127, 127}, 0, 2);
        b.synth(5, plainSynth(0));
        b.sample(6, {});
        b.addStep(1);
        image = b.build();
        song = std::make_unique<SongModule>(image.data(), image.size());
        ASSERT_EQ(song->load(), kLoadOk);
    }

    // The channel deviations a one-channel mixer produced: with a single
    // channel each output frame is the previous one plus the deviation, so
    // the deviations are the differences of successive output bytes.
    static std::vector<int> deviations(const std::vector<std::uint8_t>& bytes, int stride,
                                       int offset) {
        std::vector<int> d;
        int previous = 128;
        for (std::size_t i = std::size_t(offset); i < bytes.size(); i += std::size_t(stride)) {
            d.push_back(std::int8_t(std::uint8_t(bytes[i] - previous)));
            previous = bytes[i];
        }
        return d;
    }
};

} // namespace

TEST_F(MixerFixture, SilentChannelsGiveCentreBytes) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(4, true));
    ASSERT_TRUE(mixer.mixChunk());
    ASSERT_EQ(out.bytes.size(), 1764u);
    for (std::uint8_t b : out.bytes) {
        ASSERT_EQ(b, 128);
    }
    // Triggered then stopped: still silent, and the position stays.
    mixer.trigger(0, 1, 44100, 64);
    mixer.stop(0);
    out.bytes.clear();
    mixer.mixChunk();
    for (std::uint8_t b : out.bytes) {
        ASSERT_EQ(b, 128);
    }
    EXPECT_EQ(mixer.channel(0)->position, 0);
}

TEST_F(MixerFixture, FetchPlaysOneSourceBytePerStep) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(1, false));
    // 22050 Hz: every source byte lasts two output frames.
    ASSERT_TRUE(mixer.trigger(0, 1, 22050, 64));
    mixer.mixChunk();
    ASSERT_EQ(out.bytes.size(), 882u);
    std::vector<int> d = deviations(out.bytes, 1, 0);
    for (int f = 0; f < 128; ++f) {
        ASSERT_EQ(d[f], f / 2 - 32) << "frame " << f;
    }
    // The 64-byte sample ended at frame 128 and nothing follows.
    for (int f = 128; f < kChunkFrames; ++f) {
        ASSERT_EQ(d[f], 0) << "frame " << f;
    }
    EXPECT_FALSE(mixer.channel(0)->playing);
    EXPECT_EQ(mixer.channel(0)->position, 64);
}

TEST_F(MixerFixture, FrequencyBounds) {
    Mixer mixer(song.get());
    ASSERT_TRUE(mixer.open(3, true));
    // 0 and below play at 1 Hz, so the position does not move in a chunk;
    // above 44100 Hz the position still moves one byte per frame.
    mixer.trigger(0, 1, 0, 64);
    mixer.trigger(1, 1, -5, 64);
    mixer.trigger(2, 2, 90000, 64);
    EXPECT_EQ(mixer.channel(0)->step, 44100.0);
    EXPECT_EQ(mixer.channel(1)->step, 44100.0);
    mixer.mixChunk();
    EXPECT_EQ(mixer.channel(0)->position, 0);
    EXPECT_EQ(mixer.channel(0)->accumulator, 882.0);
    EXPECT_TRUE(mixer.channel(0)->playing);
    // 882 steps through the loop 2..5: 0..5 then 2 + (882 - 2) % 4.
    EXPECT_EQ(mixer.channel(2)->position, 2);
    mixer.setFrequency(0, 44100);
    EXPECT_EQ(mixer.channel(0)->step, 1.0);
    EXPECT_EQ(mixer.channel(0)->accumulator, 882.0); // unchanged
}

TEST_F(MixerFixture, LoopsNeedMoreThanTwoBytes) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(1, false));
    // Loop length 2 bytes: plays 8 bytes once and stops.
    mixer.trigger(0, 3, 44100, 64);
    mixer.mixChunk();
    std::vector<int> d = deviations(out.bytes, 1, 0);
    const int once[] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(d[f], once[f] * (f + 1)) << "frame " << f;
    }
    EXPECT_FALSE(mixer.channel(0)->playing);

    // Loop length 4 bytes from byte 2: 1 2 3 4 5 6 3 4 5 6 3 ...
    out.bytes.clear();
    mixer.trigger(0, 2, 44100, 64);
    mixer.mixChunk();
    d = deviations(out.bytes, 1, 0);
    const int looped[] = {1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 3, 4};
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(d[f], looped[f]) << "frame " << f;
    }
    EXPECT_TRUE(mixer.channel(0)->playing);
}

TEST_F(MixerFixture, VolumeShiftRoundsDown) {
    // Sample 1 holds deviations -32..31; at volume v the fetch gives
    // floor(dev * v / 64).
    struct Case {
        std::int32_t volume;
        int dev;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {.volume = 64, .dev = -32, .expected = -32},
        {.volume = 64, .dev = 31, .expected = 31},
        {.volume = 32, .dev = -1, .expected = -1},
        {.volume = 32, .dev = 1, .expected = 0},
        {.volume = 32, .dev = -3, .expected = -2},
        {.volume = 32, .dev = 5, .expected = 2},
        {.volume = 0, .dev = -32, .expected = 0},
        {.volume = 100, .dev = 7, .expected = 7},
        {.volume = 16, .dev = -1, .expected = -1},
        {.volume = 1, .dev = 31, .expected = 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        Mixer mixer(song.get());
        CaptureOutput capture;
        mixer.setOutput(&capture);
        ASSERT_TRUE(mixer.open(1, false));
        mixer.trigger(0, 1, 44100, c.volume);
        capture.bytes.clear();
        mixer.mixChunk();
        std::vector<int> d = deviations(capture.bytes, 1, 0);
        EXPECT_EQ(d[c.dev + 32], c.expected) << "volume " << c.volume << " deviation " << c.dev;
    }
}

TEST_F(MixerFixture, SetVolumeClampsOnlyAbove) {
    Mixer mixer(song.get());
    ASSERT_TRUE(mixer.open(1, true));
    mixer.setVolume(0, 200);
    EXPECT_EQ(mixer.channel(0)->volume, 64);
    mixer.setVolume(0, -3);
    EXPECT_EQ(mixer.channel(0)->volume, -3);
    mixer.trigger(0, 1, 1000, 255);
    EXPECT_EQ(mixer.channel(0)->volume, 64);
}

TEST_F(MixerFixture, RoutingAndRunningSums) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(4, true));
    // Channel 1 alone, routed right: the left side stays at 128 and the right
    // side runs (previous + 31) / 4: 7, 9, 10, 10, ...
    mixer.setPan(1, 10000);
    mixer.trigger(1, 1, 1, 64);
    mixer.setFrequency(1, 0);
    ASSERT_EQ(mixer.channel(1)->left, false);
    // Position 0 holds deviation -32: (prev - 32) / 4 truncates toward zero.
    mixer.mixChunk();
    const int right[] = {-8, -10, -10, -10};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(out.bytes[2 * f], 128) << f;
        EXPECT_EQ(out.bytes[2 * f + 1], 128 + right[f]) << f;
    }
}

TEST_F(MixerFixture, LoudChunksWrapTheStoredByte) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(4, true));
    // Four channels of +127 on the left: (prev + 508) / 4 runs 127, 158,
    // 166, 168, 169, 169...; above 127 the stored byte wraps.
    for (std::int16_t c = 0; c < 4; ++c) {
        mixer.trigger(c, 4, 44100, 64);
    }
    mixer.mixChunk();
    const int sums[] = {127, 158, 166, 168, 169, 169};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(out.bytes[2 * f], std::uint8_t(sums[f] + 128)) << f;
    }
    EXPECT_EQ(out.bytes[2], 30);
    EXPECT_EQ(out.bytes[1], 128);
    // Each chunk starts its sums from 0 again.
    mixer.mixChunk();
    EXPECT_EQ(out.bytes[1764], 255);
    EXPECT_EQ(out.bytes[1766], 30);
}

TEST_F(MixerFixture, MonoMixesEverythingToOneByte) {
    Mixer mixer(song.get());
    mixer.setOutput(&out);
    ASSERT_TRUE(mixer.open(2, false));
    // On a mono mixer every pan routes left.
    mixer.setPan(0, 10000);
    mixer.setPan(1, -10000);
    EXPECT_TRUE(mixer.channel(0)->left);
    mixer.trigger(0, 4, 44100, 64);
    mixer.trigger(1, 4, 44100, 64);
    mixer.mixChunk();
    ASSERT_EQ(out.bytes.size(), 882u);
    // (0 + 254) / 2 = 127, then (127 + 254) / 2 = 190 -> wraps.
    EXPECT_EQ(out.bytes[0], 255);
    EXPECT_EQ(out.bytes[1], std::uint8_t(190 + 128));
}

TEST_F(MixerFixture, OverlayWindow) {
    std::uint8_t overlay[32];
    for (std::uint8_t& b : overlay) {
        b = 128 + 50;
    }
    struct Case {
        std::uint16_t first, count;
        int replacedFrom, replacedTo; // positions showing the overlay
    };
    // clang-format off
    const Case cases[] = {
        {.first = 0, .count = 0, .replacedFrom = 0, .replacedTo = 0},
        {.first = 0, .count = 32, .replacedFrom = 0, .replacedTo = 32},
        {.first = 4, .count = 2, .replacedFrom = 4, .replacedTo = 6},
        {.first = 60, .count = 32, .replacedFrom = 60, .replacedTo = 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        Mixer mixer(song.get());
        CaptureOutput capture;
        mixer.setOutput(&capture);
        ASSERT_TRUE(mixer.open(1, false));
        mixer.trigger(0, 1, 44100, 64);
        mixer.setOverlay(0, overlay, c.first, c.count);
        mixer.mixChunk();
        std::vector<int> d = deviations(capture.bytes, 1, 0);
        for (int p = 0; p < 64; ++p) {
            const bool replaced = p >= c.replacedFrom && p < c.replacedTo;
            ASSERT_EQ(d[p], replaced ? 50 : p - 32) << "first " << c.first << " position " << p;
        }
    }
}

TEST_F(MixerFixture, TriggerClearsOverlayAndKeepsRouting) {
    std::uint8_t overlay[32] = {};
    Mixer mixer(song.get());
    ASSERT_TRUE(mixer.open(4, true));
    mixer.setPan(2, 1);
    mixer.setOverlay(2, overlay, 0, 32);
    ASSERT_TRUE(mixer.trigger(2, 5, 8000, 40));
    const MixChannel* c = mixer.channel(2);
    EXPECT_EQ(c->overlayCount, 0);
    EXPECT_EQ(c->overlayData, nullptr);
    EXPECT_FALSE(c->left);
    // A synth plays its whole waveform as a loop.
    EXPECT_EQ(c->data, song->synthTables);
    EXPECT_EQ(c->length, 64);
    EXPECT_EQ(c->loopStart, 0);
    EXPECT_EQ(c->loopLength, 64);
    EXPECT_EQ(c->volume, 40);
    EXPECT_EQ(c->step, 44100.0 / 8000);
}

TEST_F(MixerFixture, IndexAndInstrumentRange) {
    Mixer mixer(song.get());
    std::uint8_t overlay[4] = {};
    EXPECT_FALSE(mixer.trigger(0, 1, 1000, 64)); // not open yet
    EXPECT_FALSE(mixer.mixChunk());
    ASSERT_TRUE(mixer.open(4, true));
    for (std::int16_t i : {std::int16_t(-1), std::int16_t(4), std::int16_t(-32768)}) {
        EXPECT_FALSE(mixer.trigger(i, 1, 1000, 64)) << i;
        EXPECT_FALSE(mixer.stop(i)) << i;
        EXPECT_FALSE(mixer.setPan(i, 1)) << i;
        EXPECT_FALSE(mixer.setFrequency(i, 1)) << i;
        EXPECT_FALSE(mixer.setVolume(i, 1)) << i;
        EXPECT_FALSE(mixer.setOverlay(i, overlay, 0, 4)) << i;
    }
    EXPECT_FALSE(mixer.trigger(0, 0, 1000, 64));
    EXPECT_FALSE(mixer.trigger(0, 16, 1000, 64));
    EXPECT_FALSE(mixer.channel(0)->playing);
    EXPECT_TRUE(mixer.trigger(3, 15, 1000, 64));
    EXPECT_TRUE(mixer.stop(3));
}

TEST_F(MixerFixture, OpenAndCloseLifecycle) {
    Mixer noSong(nullptr);
    EXPECT_FALSE(noSong.open(4, true));
    Mixer mixer(song.get());
    EXPECT_FALSE(mixer.open(0, true));
    ASSERT_TRUE(mixer.open(4, true));
    EXPECT_EQ(mixer.channelCount(), 4);
    // Fresh channels sound left until panned.
    EXPECT_TRUE(mixer.channel(3)->left);
    mixer.close();
    mixer.close();
    EXPECT_EQ(mixer.channel(0), nullptr);
    EXPECT_FALSE(mixer.mixChunk());
    ASSERT_TRUE(mixer.open(2, false));
    EXPECT_EQ(mixer.channelCount(), 2);
}

TEST_F(MixerFixture, ReadsNeverLeaveTheImage) {
    Mixer mixer(song.get());
    ASSERT_TRUE(mixer.open(1, true));
    // Instrument 6 is an empty sample at the very end of the image: the fetch
    // would read one byte past it, so the channel has no data and is silent.
    ASSERT_TRUE(mixer.trigger(0, 6, 44100, 64));
    EXPECT_EQ(mixer.channel(0)->data, nullptr);

    // Instrument 4 holds the image's last 4 bytes. Whatever its record claims,
    // the channel keeps to them; claims that stay inside are played as they are.
    struct Case {
        std::uint16_t length, loopStart, loopLength;
        std::uint16_t playedLength, playedLoopStart, playedLoopLength;
    };
    // clang-format off
    const Case cases[] = {
        {4, 0, 2, 4, 0, 2},
        {0, 0, 0, 0, 0, 0},
        {4, 0, 4, 4, 0, 4},
        {8, 0, 2, 4, 0, 2},
        {4, 0, 200, 4, 0, 4},
        {4, 1, 200, 4, 1, 3},
        {4, 2, 200, 4, 2, 0},
        {4, 10, 8, 4, 10, 0},
        {300, 10, 8, 4, 10, 0},
    };
    // clang-format on
    // The loaded record is edited in place for each case.
    Instrument& ins = const_cast<Instrument&>(*song->instrument(4));
    for (const Case& c : cases) {
        ins.length = c.length;
        ins.loopStart = c.loopStart;
        ins.loopLength = c.loopLength;
        ASSERT_TRUE(mixer.trigger(0, 4, 44100, 64));
        const MixChannel* ch = mixer.channel(0);
        EXPECT_EQ(ch->data, ins.data);
        EXPECT_EQ(ch->length, c.playedLength)
            << c.length << " " << c.loopStart << " " << c.loopLength;
        EXPECT_EQ(ch->loopStart, c.playedLoopStart);
        EXPECT_EQ(ch->loopLength, c.playedLoopLength)
            << c.length << " " << c.loopStart << " " << c.loopLength;
        for (int i = 0; i < 3; ++i) {
            mixer.mixChunk();
            EXPECT_TRUE(!ch->playing || ch->position < 4);
        }
    }
}

// The song the game plays, DIZIVED, as embedded in the executable: the fixed
// figures of its bytes, how the loader reads them, that they are exactly what
// the compiler makes of assets/songs/dizived.song today, and that its mix
// never wraps the 8-bit output.
#include "assets/resources.h"
#include "music/sequencer.h"
#include "music/song_module.h"
#include "music/song_render.h"
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSynthTables = 22;
constexpr int kSteps = 82;
constexpr int kPatterns = 78;

Bytes embedded() {
    EmbeddedResource song = embeddedSong();
    if (song.data == nullptr) {
        return {};
    }
    return Bytes(song.data, song.data + song.size);
}

int word(const Bytes& m, std::size_t at) {
    return m[at] << 8 | m[at + 1];
}

std::size_t recordAt(int instrument) {
    return std::size_t(kHeaderSize + kRecordSize * (instrument - 1));
}

// --- the stored bytes ------------------------------------------------------

TEST(SongAssetBytes, HeaderCountsAndSize) {
    const Bytes m = embedded();
    ASSERT_GE(m.size(), std::size_t(kStepTableOffset));

    const char name[26] = "DIZIVED";
    EXPECT_EQ(std::memcmp(m.data(), name, 26), 0) << "name, zero padded";
    EXPECT_EQ(std::string(m.begin() + 26, m.begin() + 29), "V.2");
    EXPECT_EQ(m[29], kSynthTables);
    EXPECT_EQ(word(m, 30), kSteps);

    int largest = 0;
    for (int i = 0; i < kSteps * 4; ++i) {
        largest = std::max(largest, word(m, std::size_t(kStepTableOffset + 4 * i)));
    }
    EXPECT_EQ(largest, kPatterns);

    // Header and records, steps, patterns, synth tables, then the three
    // drum samples; nothing after them.
    const std::size_t expected = std::size_t(kStepTableOffset) + kSteps * kStepSize +
                                 kPatterns * kPatternSize + kSynthTables * kSynthTableSize + 600 +
                                 700 + 590;
    EXPECT_EQ(m.size(), expected);
}

struct RecordCase {
    int instrument;
    bool synth;
    int lengthBytes; // samples only
};

TEST(SongAssetBytes, InstrumentRecords) {
    // clang-format off
    const RecordCase cases[] = {
        {.instrument = 1, .synth = true, .lengthBytes = 0},
        {.instrument = 2, .synth = true, .lengthBytes = 0},
        {.instrument = 3, .synth = false, .lengthBytes = 600},
        {.instrument = 4, .synth = false, .lengthBytes = 700},
        {.instrument = 5, .synth = false, .lengthBytes = 590},
        {.instrument = 6, .synth = true, .lengthBytes = 0},
        {.instrument = 7, .synth = true, .lengthBytes = 0},
        {.instrument = 8, .synth = true, .lengthBytes = 0},
        {.instrument = 9, .synth = true, .lengthBytes = 0},
        {.instrument = 10, .synth = false, .lengthBytes = 0},
        {.instrument = 11, .synth = false, .lengthBytes = 0},
        {.instrument = 12, .synth = false, .lengthBytes = 0},
        {.instrument = 13, .synth = false, .lengthBytes = 0},
        {.instrument = 14, .synth = false, .lengthBytes = 0},
        {.instrument = 15, .synth = false, .lengthBytes = 0},
    };
    // clang-format on
    const Bytes m = embedded();
    ASSERT_GE(m.size(), std::size_t(kStepTableOffset));
    for (const RecordCase& c : cases) {
        const std::size_t at = recordAt(c.instrument);
        EXPECT_EQ(m[at] == 0xFF, c.synth) << "instrument " << c.instrument;
        if (c.synth) {
            continue;
        }
        EXPECT_EQ(word(m, at + 24) * 2, c.lengthBytes) << "instrument " << c.instrument;
        if (c.lengthBytes == 0) {
            continue;
        }
        EXPECT_EQ(word(m, at + 26), 0) << "loop start of " << c.instrument;
        EXPECT_EQ(word(m, at + 28), 1) << "loop length (words) of " << c.instrument;
        EXPECT_EQ(word(m, at + 30), 64) << "volume of " << c.instrument;
    }
}

// The step table names every pattern of the pattern area, so none of the 78
// is dead weight.
TEST(SongAssetBytes, EveryPatternIsPlayed) {
    const Bytes m = embedded();
    ASSERT_GE(m.size(), std::size_t(kStepTableOffset + kSteps * kStepSize));
    std::set<int> used;
    for (int i = 0; i < kSteps * 4; ++i) {
        used.insert(word(m, std::size_t(kStepTableOffset + 4 * i)));
    }
    EXPECT_EQ(used.size(), std::size_t(kPatterns));
    EXPECT_EQ(*used.begin(), 1);
    EXPECT_EQ(*used.rbegin(), kPatterns);
}

// The committed module is what the compiler makes of the committed source:
// whoever edits the score also recompiles the module (target update-song).
TEST(SongAssetBytes, IsTheCompiledSource) {
    std::ifstream in(DIZIVED_SOURCE, std::ios::binary);
    ASSERT_TRUE(in) << DIZIVED_SOURCE;
    std::stringstream text;
    text << in.rdbuf();
    const CompileResult compiled = compileSong(text.str());
    ASSERT_TRUE(compiled.ok()) << compiled.error;
    EXPECT_TRUE(compiled.warnings.empty()) << compiled.warnings.front();
    EXPECT_TRUE(compiled.module == embedded())
        << "assets/dizived.mod differs from assets/songs/dizived.song; "
           "rebuild it with the update-song target";
}

// --- as the loader reads it ------------------------------------------------

// A copy of the embedded bytes, loaded as the player loads it.
class SongAssetLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        image = embedded();
        ASSERT_FALSE(image.empty());
        song = std::make_unique<SongModule>(image.data(), image.size());
        ASSERT_EQ(song->load(), kLoadOk);
    }
    Bytes image;
    std::unique_ptr<SongModule> song;
};

TEST_F(SongAssetLoad, ConvertsToV3OnceAndKeepsItsBytesOnASecondLoad) {
    EXPECT_EQ(std::string(image.begin() + 26, image.begin() + 29), "V.3");
    EXPECT_STREQ(song->name, "DIZIVED");
    EXPECT_EQ(song->stepCount, kSteps);
    EXPECT_EQ(song->synthTableCount, kSynthTables);
    EXPECT_EQ(song->patternCount(), kPatterns);

    const Bytes first = image;
    ASSERT_EQ(song->load(), kLoadOk);
    EXPECT_TRUE(image == first);
}

struct SampleCase {
    int instrument;
    int length;
};

TEST_F(SongAssetLoad, DrumSamplesPlayOnceAtFullVolume) {
    // clang-format off
    const SampleCase cases[] = {
        {.instrument = 3, .length = 600},
        {.instrument = 4, .length = 700},
        {.instrument = 5, .length = 590},
        {.instrument = 10, .length = 0},
        {.instrument = 15, .length = 0},
    };
    // clang-format on
    for (const SampleCase& c : cases) {
        const Instrument* ins = song->instrument(std::int16_t(c.instrument));
        ASSERT_NE(ins, nullptr);
        ASSERT_FALSE(ins->isSynth) << c.instrument;
        EXPECT_EQ(ins->length, c.length) << c.instrument;
        if (c.length == 0) {
            continue;
        }
        EXPECT_EQ(ins->loopStart, 0) << c.instrument;
        EXPECT_LE(ins->loopLength, 2) << c.instrument << " must not loop";
        EXPECT_EQ(ins->volume, 64) << c.instrument;
    }
}

// The older records carry ADSR, LFO and EG but no FX and no MOD: after the
// conversion every synth has both off (FX parameter 1), and the modulators
// the score relies on survive.
TEST_F(SongAssetLoad, SynthsKeepTheirModulatorsAndStartWithFxAndModOff) {
    struct Modes {
        int instrument, adsr, lfo, eg;
    };
    const Modes cases[] = {
        {1, 1, 0, 1}, // bass: envelope, opening pulse
        {2, 1, 2, 1}, // lead: envelope, vibrato, opening pulse
        {6, 1, 0, 1}, // chords: pluck, opening pulse
        {7, 1, 2, 0}, // pad: slow swell, drift
        {8, 1, 2, 2}, // bell: ring-out, vibrato, tone flicker
        {9, 1, 2, 0}, // saw lead: swell, vibrato
    };
    for (const Modes& c : cases) {
        const Instrument* ins = song->instrument(std::int16_t(c.instrument));
        ASSERT_NE(ins, nullptr);
        ASSERT_TRUE(ins->isSynth) << c.instrument;
        const SynthSettings& s = ins->synth;
        EXPECT_EQ(s.adsrMode, c.adsr) << c.instrument;
        EXPECT_EQ(s.lfoMode, c.lfo) << c.instrument;
        EXPECT_EQ(s.egMode, c.eg) << c.instrument;
        EXPECT_EQ(s.fxType, 0) << c.instrument;
        EXPECT_EQ(s.modMode, 0) << c.instrument;
        EXPECT_EQ(s.fxParam, 1) << c.instrument;
    }
}

// 82 bars at speed 6, slowing over the last half bar, then back to theme A
// at step 8 (the intro plays once).
TEST_F(SongAssetLoad, PlaysTwoAndAHalfMinutesThenLoopsToThemeA) {
    const SongLength length = songLength(*song);
    EXPECT_EQ(length.steps, std::uint32_t(kSteps));
    EXPECT_EQ(length.loopStep, 8u);
    // 81 bars of 96 ticks; the last has 8 rows at 6, 4 at 7, 3 at 8 and 1 at 6.
    EXPECT_EQ(length.ticks, 81u * 96 + 8 * 6 + 4 * 7 + 3 * 8 + 6);
}

// --- the rendered mix ------------------------------------------------------

// The largest deviation from the centre that an instrument can feed a mix
// channel at volume 64: its sample bytes, or its waveform; FX type 4 morphs
// toward the table after the waveform, so that one counts too while it runs.
// Plus 2 for a synth: the EG's inversion (255 - b) and the morph's one-step
// overshoot.
int instrumentPeak(const SongModule& song, int number, int fxType) {
    const Instrument* ins = song.instrument(std::int16_t(number));
    if (ins == nullptr) {
        return 0;
    }
    int peak = 0;
    if (!ins->isSynth) {
        for (int i = 0; i < ins->length; ++i) {
            peak = std::max(peak, std::abs(ins->data[i] - 128));
        }
        return peak;
    }
    const int table = ins->synth.waveformTable;
    for (std::uint32_t i = 0; i < ins->synth.waveformLength; ++i) {
        peak = std::max(peak, std::abs(song.tableByte(std::uint8_t(table), i) - 128));
    }
    if (fxType == 4) {
        for (std::uint32_t i = 0; i < 32; ++i) {
            peak = std::max(peak, std::abs(song.tableByte(std::uint8_t(table + 1), i) - 128));
        }
    }
    return peak + 2;
}

// The largest deviation each voice can feed its channel, walking every row
// of the song: the instrument a note starts (with the step's sound
// transpose), at the volume it starts with or a volume effect sets, with the
// FX type the row effects switch on.
std::array<int, 4> voicePeaks(const SongModule& song) {
    std::array<int, 4> peaks{};
    for (int v = 0; v < 4; ++v) {
        int instrument = 0, volume = 0, fxType = 0;
        for (int step = 0; step < song.stepCount; ++step) {
            const auto s = std::uint16_t(step), voice = std::uint16_t(v);
            const int pattern = song.patternAt(s, voice);
            const int soundTranspose = song.soundTransposeAt(s, voice);
            for (int row = 0; row < kPatternRows; ++row) {
                std::uint8_t cell[3];
                song.patternCell(std::uint16_t(pattern), row, cell);
                const int effect = cell[1] & 15, param = cell[2];
                if (cell[0] != 0) {
                    int n = cell[1] >> 4;
                    if (n != 0 && !(effect == 10 && (param & 0x0F) != 0)) {
                        n += soundTranspose;
                    }
                    if (n != 0) {
                        instrument = n;
                    }
                    const Instrument* ins = song.instrument(std::int16_t(instrument));
                    volume = ins == nullptr ? 0
                             : ins->isSynth ? ins->synth.volume
                                            : ins->volume & 0xFF;
                    if (effect < 13 && ins != nullptr && ins->isSynth) {
                        fxType = ins->synth.fxType;
                    }
                }
                if (effect == 1) {
                    volume = param;
                } else if (effect == 11) {
                    fxType = param;
                } else if (effect == 13) {
                    fxType ^= 1;
                }
                const int level = std::min(volume, 64);
                const int p = instrumentPeak(song, instrument, fxType);
                peaks[v] = std::max(peaks[v], (p * level + 63) / 64);
            }
        }
    }
    return peaks;
}

Bytes render(bool stereo, std::uint64_t chunks) {
    Bytes image = embedded();
    ByteCollector out;
    EXPECT_EQ(renderSong(image, chunks, stereo, out), 0);
    return out.data;
}

// Each output frame is (previous + sum of the side's channel deviations) / 4,
// from 0 at the start of every chunk, stored without clamping. While the
// running sum stays inside -128..127, |4 x(n) - x(n-1)| can never exceed the
// side's largest deviation sum D (+3 for the truncating division); a wrapped
// byte is 256 away from the true sum and breaks that bound by far.
void expectNoWrap(const Bytes& pcm, int channels, int side, int peakSum, const char* what) {
    const std::size_t frames = pcm.size() / std::size_t(channels);
    int previous = 0;
    std::size_t failures = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        if (f % kChunkFrames == 0) {
            previous = 0;
        }
        const int x = pcm[f * std::size_t(channels) + std::size_t(side)] - 128;
        if (std::abs(4 * x - previous) > peakSum + 3 && failures++ < 5) {
            ADD_FAILURE() << what << ": frame " << f << " (" << double(f) / kMixRate
                          << " s) goes from " << previous << " to " << x
                          << ", more than sources of " << peakSum << " can make";
        }
        previous = x;
    }
    EXPECT_EQ(failures, 0u) << what;
}

// The mean absolute deviation of each bar (16 rows of 6 ticks) of the
// sides summed; every bar of the song has something playing.
void expectNoSilentBar(const Bytes& pcm, const char* what) {
    const std::size_t bytesPerBar = std::size_t(96) * kChunkFrames * 2;
    const std::size_t leadIn = std::size_t(21) * kChunkFrames * 2;
    for (int bar = 0; bar < kSteps - 1; ++bar) {
        const std::size_t from = leadIn + bar * bytesPerBar;
        ASSERT_LE(from + bytesPerBar, pcm.size());
        double sum = 0;
        for (std::size_t i = from; i < from + bytesPerBar; ++i) {
            sum += std::abs(pcm[i] - 128);
        }
        EXPECT_GT(sum / double(bytesPerBar), 1.0) << what << ": bar " << bar + 1 << " is silent";
    }
}

TEST_F(SongAssetLoad, MixNeverWrapsTheOutputInStereoOrMono) {
    const std::array<int, 4> peak = voicePeaks(*song);
    for (int v = 0; v < 4; ++v) {
        EXPECT_GT(peak[v], 20) << "voice " << v << " plays";
    }

    // Voices 0 and 3 sound on the left, 1 and 2 on the right; a mono mixer
    // sums all four. A sum of deviations of at most 381 keeps the running
    // average inside -127..127 whatever the signal.
    const int left = peak[0] + peak[3], right = peak[1] + peak[2];
    const int mono = left + right;
    EXPECT_LE(mono, 381) << "voice peaks " << peak[0] << ", " << peak[1] << ", " << peak[2] << ", "
                         << peak[3];

    // The whole song once, from the lead-in to the first repeat of theme A.
    const std::uint64_t chunks = 21 + 7882 + 96;
    const Bytes stereo = render(true, chunks);
    ASSERT_EQ(stereo.size(), chunks * kChunkFrames * 2);
    expectNoWrap(stereo, 2, 0, left, "stereo left");
    expectNoWrap(stereo, 2, 1, right, "stereo right");
    expectNoSilentBar(stereo, "stereo");

    const Bytes monoPcm = render(false, chunks);
    ASSERT_EQ(monoPcm.size(), chunks * kChunkFrames);
    expectNoWrap(monoPcm, 1, 0, mono, "mono");
}

} // namespace

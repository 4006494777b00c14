// The golden render: the fixture song (every row effect and every synth
// modulator) compiled and rendered through the player's tick-then-mix loop,
// compared with the committed SHA-256 of its bytes.
#include "music/sequencer.h"
#include "music/song_render.h"
#include "sha256.h"
#include "test_paths.h"
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Recomputed after a reviewed change to the replayer's output only: render the
// fixture with derivar-song, listen to it, check it with `sox FILE -n stat`.
constexpr const char* kGoldenStereo800 =
    "ab7ce4b35ca5a11d83afc6348f7fd83cb2f0db8ba87100dc726bbeef6121309f";
constexpr const char* kGoldenMono300 =
    "c768fc0360849ce04513ab91761d22202a123ba6b16e320bd8e15a4d92c4e4a5";

std::vector<std::uint8_t> goldenModule() {
    CompileResult r = compileSong(readText(kGoldenSource));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    return r.module;
}

std::string sha(const std::string& s) {
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padded block.
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Guards the fixture itself: an edit that drops an effect or a modulator mode
// would quietly weaken the golden hash.
TEST(GoldenRender, FixtureUsesEveryEffectAndModulator) {
    std::vector<std::uint8_t> m = goldenModule();
    ASSERT_FALSE(m.empty());
    SongModule song(m.data(), m.size());
    ASSERT_EQ(song.load(), kLoadOk);
    std::set<int> effects;
    for (int p = 1; p <= song.patternCount(); ++p) {
        for (int r = 0; r < 16; ++r) {
            std::uint8_t cell[3];
            song.patternCell(std::uint16_t(p), r, cell);
            int effect = cell[1] & 15;
            if (effect != 0 || cell[2] != 0) { // effect 0 counts only with a parameter
                effects.insert(effect);
            }
        }
    }
    for (int e = 0; e < 16; ++e) {
        EXPECT_TRUE(effects.count(e)) << "no row uses effect " << e;
    }

    std::set<std::string> modes;
    for (int n = 1; n <= 15; ++n) {
        const Instrument& ins = *song.instrument(std::int16_t(n));
        if (!ins.isSynth) {
            continue;
        }
        const SynthSettings& s = ins.synth;
        auto note = [&](const char* name, int mode) {
            if (mode != 0) {
                modes.insert(std::string(name) + (mode == 1 ? " once" : " loop"));
            }
        };
        note("ADSR", s.adsrMode);
        note("LFO", s.lfoMode);
        note("EG", s.egMode);
        note("MOD", s.modMode);
        if (s.fxType != 0) {
            modes.insert("FX " + std::to_string(s.fxType));
        }
        if (s.lfoMode != 0 && s.lfoDepth == 0) {
            modes.insert("LFO depth 0");
        }
    }
    for (const char* want :
         {"ADSR once", "ADSR loop", "LFO once", "LFO loop", "EG once", "EG loop", "MOD once",
          "MOD loop", "FX 1", "FX 2", "FX 3", "FX 4", "FX 5", "LFO depth 0"}) {
        EXPECT_TRUE(modes.count(want)) << "no synth uses " << want;
    }
}

TEST(GoldenRender, StereoAndMonoBytesMatchTheirHashes) {
    struct Case {
        bool stereo;
        std::uint64_t chunks;
        const char* hash;
    };
    for (const Case& c : {Case{true, 800, kGoldenStereo800}, Case{false, 300, kGoldenMono300}}) {
        std::vector<std::uint8_t> m = goldenModule();
        ByteCollector out;
        ASSERT_EQ(renderSong(m, c.chunks, c.stereo, out), 0);
        ASSERT_EQ(out.data.size(), c.chunks * (c.stereo ? 1764 : 882));
        EXPECT_EQ(sha256Hex(out.data.data(), out.data.size()), c.hash)
            << (c.stereo ? "stereo" : "mono") << " render of " << c.chunks << " chunks";
    }
}

TEST(GoldenRender, SongLengthFollowsSpeedChangesAndTheJump) {
    std::vector<std::uint8_t> m = goldenModule();
    SongModule song(m.data(), m.size());
    ASSERT_EQ(song.load(), kLoadOk);
    SongLength length = songLength(song);
    // Steps 0, 1 and 3 run 16 rows at speed 6; step 2 runs 8 rows at 4, 4 at
    // 1, 2 at speed 0 (one tick each) and 2 at 6. Step 3 jumps back to step 1.
    EXPECT_EQ(length.steps, 4u);
    EXPECT_EQ(length.ticks, 96u + 96 + (32 + 4 + 2 + 12) + 96);
    EXPECT_EQ(length.loopStep, 1u);
}

TEST(SongFormatDoc, TheExampleCompiles) {
    std::string doc = readText(kFormatDoc);
    size_t section = doc.find("## A complete small song");
    ASSERT_NE(section, std::string::npos);
    size_t begin = doc.find("```\n", section);
    ASSERT_NE(begin, std::string::npos);
    begin += 4;
    size_t end = doc.find("```\n", begin);
    ASSERT_NE(end, std::string::npos);
    CompileResult r = compileSong(doc.substr(begin, end - begin));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    SongModule song(r.module.data(), r.module.size());
    ASSERT_EQ(song.load(), kLoadOk);
    EXPECT_STREQ(song.name, "EXAMPLE");
    EXPECT_EQ(song.stepCount, 4);
}

} // namespace

/*
 * Drives the sequencer over small songs built in memory and checks, tick by tick, what it reads
 * from the step table and patterns, what row effects do to a voice, and what reaches the mixer
 * channels. Each fixture test fills a ModuleBuilder, and start() builds the image, loads it as a
 * SongModule and opens a Sequencer on it. tickTo() then renders one mixer chunk per tick, so the
 * tick count is the number of chunks rendered since the test last reset it. Tests that loop over
 * cases clear the builder's patterns and the tick count first, because one fixture serves every
 * case of a test.
 */
#include "music/sequencer.h"

#include <gtest/gtest.h>

// The expected frequencies are 3506176 divided by the period, truncated: 856 gives 4096 and 107
// gives 32768. Notes -35 to 48 index the period table, from 6848 down to 57, with note 0 at 904;
// notes outside that range take the nearest end.
TEST(Frequency, PeriodsAndNotes) {
    EXPECT_EQ(frequencyOf(0), 0);
    EXPECT_EQ(frequencyOf(856), 4096);
    EXPECT_EQ(frequencyOf(107), 32768);
    // Above 65535 Hz the value keeps its low 16 bits.
    EXPECT_EQ(frequencyOf(57), 61511);
    // 3506176 / 53 is 66154, past 16 bits, so the result is 66154 - 65536 = 618.
    EXPECT_EQ(frequencyOf(53), std::int32_t(std::uint16_t(3506176 / 53)));
    EXPECT_EQ(periodOf(-35), 6848);
    EXPECT_EQ(periodOf(0), 904);
    EXPECT_EQ(periodOf(1), 856);
    EXPECT_EQ(periodOf(48), 57);
    EXPECT_EQ(periodOf(-36), 6848);
    EXPECT_EQ(periodOf(-128), 6848);
    EXPECT_EQ(periodOf(49), 57);
    EXPECT_EQ(periodOf(127), 57);
}

#include "module_builder.h"

using namespace testsong;

namespace {

// A song with sample instrument 1 (64 looping bytes, volume 64) and synth
// tables 0 (alternating 0 and 100 after loading) and 1 (50 and 100); each
// test writes its own patterns, steps and synths, then calls start().
struct PlayerFixture : ::testing::Test {
    ModuleBuilder b;
    std::vector<std::uint8_t> image;
    std::unique_ptr<SongModule> song;
    std::unique_ptr<Sequencer> player;
    // Counts the chunks tickTo() has rendered; tests that restart the song reset it to 0
    // themselves.
    int ticks = 0;

    void SetUp() override {
        // Instrument 1: 64 bytes of 20, loop starting at 0 over 32 words, volume 64.
        b.sample(1, std::vector<std::int8_t>(64, 20), 0, 32, 64);
        Table t0{}, t1{};
        for (int i = 0; i < kSynthTableSize; ++i) {
            // Written as the module stores them, signed; loading adds 128 to each byte.
            t0[i] = std::int8_t(i % 2 ? 100 - 128 : -128);
            t1[i] = std::int8_t(i % 2 ? 100 - 128 : 50 - 128);
        }
        b.tables = {t0, t1};
    }
    // Pattern numbers start at 1, so pattern(n) grows the list to n patterns and returns index n -
    // 1; pattern(3) alone makes patterns 2 and 3 exist as empty ones.
    Pattern& pattern(std::size_t number) {
        if (b.patterns.size() < number) {
            b.patterns.resize(number);
        }
        return b.patterns[number - 1];
    }
    void start() {
        // Without a step the song has nothing to play, so a single step playing pattern 1 is the
        // default.
        if (b.steps.empty()) {
            b.addStep(1);
        }
        image = b.build();
        song = std::make_unique<SongModule>(image.data(), image.size());
        ASSERT_EQ(song->load(), kLoadOk);
        player = std::make_unique<Sequencer>(*song, true);
        player->open();
    }
    void tickTo(int n) {
        while (ticks < n) {
            // Rendering a chunk also moves the sequencer on by one tick, which is why rows appear
            // after a set number of chunks.
            player->renderChunk();
            ++ticks;
        }
    }
    const MixChannel& channel(int v) { return *player->mixer().channel(std::int16_t(v)); }
    const Voice& voice(int v) { return player->voice(v); }
    // The channel plays at the frequency of this period.
    void expectPeriod(int v, std::uint16_t period, int tick) {
        // The channel's step is the output rate, 44100, over the frequency: period 856 expects
        // 44100 / 4096.
        EXPECT_EQ(channel(v).step, 44100.0 / frequencyOf(period)) << "tick " << tick;
    }
};

// The first row is read on tick 22, when the tick counter reaches the speed.
constexpr int kFirstRowTick = 22;

} // namespace

TEST_F(PlayerFixture, FirstRowOnTheTwentySecondTickThenEverySixth) {
    // Row fields are note, instrument, effect and parameter: note 1 on instrument 1 in row 0 of
    // pattern 1.
    pattern(1)[0] = Row{1, 1, 0, 0};
    start();
    // Voices 0 and 3 are panned left, 1 and 2 right.
    EXPECT_EQ(channel(0).left, true);
    EXPECT_EQ(channel(1).left, false);
    EXPECT_EQ(channel(2).left, false);
    EXPECT_EQ(channel(3).left, true);
    tickTo(kFirstRowTick - 1);
    EXPECT_FALSE(channel(0).playing);
    // row() names the next row to read: 0 before the first read, 1 right after it.
    EXPECT_EQ(player->row(), 0);
    tickTo(kFirstRowTick);
    EXPECT_TRUE(channel(0).playing);
    expectPeriod(0, 856, ticks);
    EXPECT_EQ(channel(0).volume, 64);
    EXPECT_EQ(player->row(), 1);
    // At six ticks per row, row 1 is read on tick 28 and not before.
    tickTo(kFirstRowTick + 5);
    EXPECT_EQ(player->row(), 1);
    tickTo(kFirstRowTick + 6);
    EXPECT_EQ(player->row(), 2);
}

TEST_F(PlayerFixture, TickSaysWhichTicksReadARow) {
    start();
    for (int t = 1; t <= 60; ++t) {
        // Rows are read on ticks 22, 28, 34 and so on; tick() reports true only on those.
        const bool readsRow = t >= kFirstRowTick && (t - kFirstRowTick) % 6 == 0;
        // tick() is called alone here, with no chunk rendered, and still counts the ticks the same
        // way.
        EXPECT_EQ(player->tick(), readsRow) << "tick " << t;
    }
}

TEST_F(PlayerFixture, TickThenMixProducesTheNoteFromTheTwentySecondChunk) {
    pattern(1)[0] = Row{1, 1, 0, 0};
    start();
    CaptureOutput out;
    player->mixer().setOutput(&out);
    tickTo(kFirstRowTick);
    // 1764 bytes per chunk: 882 left and right byte pairs, as the alternating bytes below show.
    ASSERT_EQ(out.bytes.size(), 22u * 1764);
    // Chunks 1 to 21 come before the first row and stay at the centre level 128.
    for (std::size_t i = 0; i < 21u * 1764; ++i) {
        ASSERT_EQ(out.bytes[i], 128) << i;
    }
    // Voice 0 sounds left with deviation 20: (prev + 20) / 4 gives 5, 6, 6.
    const std::uint8_t first[] = {133, 128, 134, 128, 134, 128};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out.bytes[21 * 1764 + i], first[i]) << i;
    }
}

TEST_F(PlayerFixture, SpeedEffectSetsTicksPerRow) {
    struct Case {
        std::uint8_t speed;
        int ticksPerRow;
    };
    // Effect 2 stores its parameter as the speed; a speed of 0 still advances one row per tick.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{6, 6}, Case{200, 200}}) {
        b.patterns.clear();
        ticks = 0;
        // Row 0 carries only effect 2, so the new speed applies from the first row read.
        pattern(1)[0] = Row{0, 0, 2, c.speed};
        start();
        tickTo(kFirstRowTick);
        ASSERT_EQ(player->speed(), c.speed);
        // One tick before the next row is due, row() still reads 1.
        tickTo(kFirstRowTick + c.ticksPerRow - 1);
        EXPECT_EQ(player->row(), 1) << "speed " << int(c.speed);
        tickTo(kFirstRowTick + c.ticksPerRow);
        EXPECT_EQ(player->row(), 2) << "speed " << int(c.speed);
    }
}

TEST_F(PlayerFixture, JumpsAndTheStepCount) {
    // Three steps at one tick per row; pattern 1 jumps. Rows 0..15 of the
    // first pattern are read on ticks 22..37.
    struct Case {
        std::uint8_t target;
        int next;
    };
    // Targets 0 to 2 pick that step; 3 and beyond, past the three steps, fall back to step 0.
    for (Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{3, 0}, Case{9, 0}, Case{255, 0}}) {
        b.patterns.clear();
        b.steps.clear();
        ticks = 0;
        // Speed 1 puts row n of the first pattern on tick 22 + n.
        pattern(1)[0] = Row{0, 0, 2, 1};
        // The jump sits in row 5, but the step changes only after row 15, the pattern's last, is
        // read.
        pattern(1)[5] = Row{0, 0, 7, c.target};
        // Makes patterns 2 and 3 exist, empty, so every step names a pattern in the image.
        pattern(3);
        b.addStep(1);
        b.addStep(2);
        b.addStep(3);
        start();
        tickTo(kFirstRowTick + 14);
        EXPECT_EQ(player->step(), 0);
        tickTo(kFirstRowTick + 15);
        EXPECT_EQ(player->step(), c.next) << "target " << int(c.target);
    }
    // Without a jump the last step wraps to 0.
    b.patterns.clear();
    ticks = 0;
    pattern(1)[0] = Row{0, 0, 2, 1};
    pattern(3);
    start();
    // At one row per tick each step lasts 16 ticks: step 1 ends after tick 22 + 31, and step 2
    // after tick 22 + 47, where the last step wraps.
    tickTo(kFirstRowTick + 15 + 16);
    EXPECT_EQ(player->step(), 2);
    tickTo(kFirstRowTick + 15 + 32);
    EXPECT_EQ(player->step(), 0);
}

TEST_F(PlayerFixture, TransposesAndTheirMasks) {
    struct Case {
        Row row;
        std::int8_t soundTranspose, noteTranspose;
        std::int8_t note;
        std::uint8_t instrument;
    };
    // The step adds 1 to the instrument and 2 to the note, so 5 + 2 = 7 and 1 + 1 = 2. With effect
    // 10, parameter bit 0x10 keeps the note and bit 0x01 keeps the instrument. In the last two
    // cases -3 + 3 = 0, and 100 + 100 = 200 reads as -56 in a signed byte.
    const Case cases[] = {
        {{5, 1, 10, 0x00}, 1, 2, 7, 2},
        {{5, 1, 10, 0x10}, 1, 2, 5, 2}, // the note keeps its pitch
        {{5, 1, 10, 0x01}, 1, 2, 7, 1}, // the instrument stays
        {{5, 1, 10, 0x11}, 1, 2, 5, 1},
        {{5, 1, 3, 0x11}, 1, 2, 7, 2},    // only effect 10 masks
        {{5, 0, 0, 0}, 1, 2, 7, 0},       // no instrument: nothing to transpose, none before
        {{-3, 3, 0, 0}, -1, 3, 0, 0},     // transposed to 0: no note, nothing stored
        {{100, 1, 0, 0}, 0, 100, -56, 1}, // 8-bit wrap
    };
    // Each case builds a fresh song with one step whose voice 0 entry plays pattern 1 with the
    // case's transposes.
    for (const Case& c : cases) {
        b.patterns.clear();
        b.steps.clear();
        ticks = 0;
        pattern(1)[0] = c.row;
        b.steps.push_back(Step{StepEntry{1, c.soundTranspose, c.noteTranspose}});
        start();
        tickTo(kFirstRowTick);
        EXPECT_EQ(voice(0).note, c.note) << "row param " << int(c.row.param);
        EXPECT_EQ(voice(0).instrument, c.instrument) << "row param " << int(c.row.param);
    }
}

TEST_F(PlayerFixture, NotesOutsideThePeriodTablePlayItsEnds) {
    // Transposed to 58 and to -40: the nearest table ends, 57 and 6848.
    pattern(1)[0] = Row{48, 1, 0, 0};
    pattern(2)[0] = Row{-30, 1, 0, 0};
    // The step's second entry gives voice 1 its own pattern and note transpose.
    b.steps.push_back(Step{StepEntry{1, 0, 10}, StepEntry{2, 0, -10}});
    start();
    tickTo(kFirstRowTick);
    // The voice holds the clamped period, and the channel plays at that same period.
    EXPECT_EQ(voice(0).period, 57);
    EXPECT_EQ(voice(1).period, 6848);
    expectPeriod(0, 57, ticks);
    expectPeriod(1, 6848, ticks);
}

TEST_F(PlayerFixture, InstrumentsBeyondFifteenAndPatternZeroStaySilent) {
    // 15 + 3 = 18 is no instrument: no trigger, no volume. Voices 1..3 play
    // pattern 0, an empty pattern.
    pattern(1)[0] = Row{1, 15, 0, 0};
    // Sound transpose 3 lifts instrument 15 to 18, outside the instrument numbers 1 to 15.
    b.steps.push_back(Step{StepEntry{1, 3, 0}});
    start();
    tickTo(kFirstRowTick + 200);
    // The voice keeps the transposed number even though no instrument answers to it.
    EXPECT_EQ(voice(0).instrument, 18);
    EXPECT_EQ(voice(0).volume, 0);
    for (int v = 0; v < 4; ++v) {
        EXPECT_FALSE(channel(v).playing) << v;
    }
}

TEST_F(PlayerFixture, ANoteWithoutInstrumentReusesThePreviousOne) {
    b.sample(2, std::vector<std::int8_t>(16, 5), 0, 8, 0x0120); // volume: the low byte counts
    pattern(1)[0] = Row{1, 2, 0, 0};
    // Note 3 with instrument 0: the voice keeps instrument 2 from row 0, and the channel keeps its
    // sample data.
    pattern(1)[1] = Row{3, 0, 0, 0};
    start();
    tickTo(kFirstRowTick);
    EXPECT_EQ(voice(0).volume, 0x20);
    EXPECT_EQ(channel(0).volume, 0x20);
    tickTo(kFirstRowTick + 6);
    EXPECT_EQ(voice(0).instrument, 2);
    EXPECT_EQ(voice(0).note, 3);
    EXPECT_EQ(channel(0).data, song->instrument(2)->data);
    // Period 760 is note 3, the new note played on the old instrument.
    expectPeriod(0, 760, ticks);
}

TEST_F(PlayerFixture, ArpeggioPhaseOrder) {
    // Phase after tick n is n mod 3: tick 23 plays +4 (phase 2), 24 the note
    // (phase 0), 25 +7 (phase 1). Effect 0 with a parameter arpeggiates too.
    for (std::uint8_t effect : {9, 0}) {
        b.patterns.clear();
        ticks = 0;
        // Parameter 0x47: the high nibble 4 and the low nibble 7 are the steps added to note 1.
        pattern(1)[0] = Row{1, 1, effect, 0x47};
        start();
        // Note 1 is period 856, note 5 is 680 and note 8 is 572.
        const std::uint16_t expected[] = {680, 856, 572, 680, 856, 572};
        for (int i = 0; i < 6; ++i) {
            tickTo(kFirstRowTick + 1 + i);
            EXPECT_EQ(voice(0).period, expected[i])
                << "effect " << int(effect) << " tick " << ticks;
            expectPeriod(0, expected[i], ticks);
        }
    }
}

TEST_F(PlayerFixture, SlideMovesThePeriodEveryTick) {
    // The period drops by 2 on each tick after the row: 856 - 2 × 2 = 852 at tick 24 and 856 - 5 ×
    // 2 = 846 at tick 27.
    pattern(1)[0] = Row{1, 1, 8, 0xFE};
    pattern(1)[1] = Row{1, 1, 0, 0}; // a new note ends the slide
    start();
    tickTo(kFirstRowTick + 2);
    EXPECT_EQ(voice(0).period, 852);
    expectPeriod(0, 852, ticks);
    tickTo(kFirstRowTick + 5);
    EXPECT_EQ(voice(0).period, 846);
    tickTo(kFirstRowTick + 8);
    // Row 1 on tick 28 restores period 856 and clears the slide, so nothing moves after it.
    EXPECT_EQ(voice(0).slide, 0);
    EXPECT_EQ(voice(0).period, 856);
}

TEST_F(PlayerFixture, VibratoBendsTheFrequencyNotThePeriod) {
    // Vibrato phase after tick n is n & 7: 23 -> 7 (-64), 24 -> 0, 25 -> 1
    // (+64). The offset is truncated toward zero: -64 / 3 = -21.
    struct Case {
        std::uint8_t divisor;
        int offsets[3];
    };
    // The swing of 64 is divided by the parameter: 64 / 2 = 32, and 64 / 200 truncates to 0.
    for (Case c : {Case{2, {-32, 0, 32}}, Case{3, {-21, 0, 21}}, Case{200, {0, 0, 0}}}) {
        b.patterns.clear();
        ticks = 0;
        pattern(1)[0] = Row{1, 1, 6, c.divisor};
        start();
        for (int i = 0; i < 3; ++i) {
            tickTo(kFirstRowTick + 1 + i);
            expectPeriod(0, std::uint16_t(856 + c.offsets[i]), ticks);
            // Only the channel's frequency moves; the voice's period stays at 856.
            EXPECT_EQ(voice(0).period, 856);
        }
    }
}

TEST_F(PlayerFixture, RowEffects) {
    pattern(1)[0] = Row{1, 1, 0, 0};
    pattern(1)[1] = Row{0, 0, 1, 80}; // volume, clamped by the mixer
    pattern(1)[2] = Row{0, 0, 1, 20};
    pattern(1)[3] = Row{0, 0, 4, 56};  // period 856 - 56
    pattern(1)[4] = Row{0, 0, 5, 100}; // period 800 + 100
    pattern(1)[5] = Row{0, 0, 11, 3};  // filter type
    start();
    // Rows are read on ticks 22, 28, 34, 40, 46 and 52, so each check at a multiple of six sees
    // the row just read.
    tickTo(kFirstRowTick + 6);
    EXPECT_EQ(voice(0).volume, 80);
    EXPECT_EQ(channel(0).volume, 64);
    tickTo(kFirstRowTick + 12);
    EXPECT_EQ(channel(0).volume, 20);
    tickTo(kFirstRowTick + 18);
    // Effects 4 and 5 change the stored period itself, and the channel follows it.
    EXPECT_EQ(voice(0).period, 800);
    expectPeriod(0, 800, ticks);
    tickTo(kFirstRowTick + 24);
    EXPECT_EQ(voice(0).period, 900);
    expectPeriod(0, 900, ticks);
    tickTo(kFirstRowTick + 30);
    EXPECT_EQ(voice(0).fxType, 3);
}

TEST_F(PlayerFixture, LegatoEffectsKeepTheChannelRunning) {
    struct Case {
        std::uint8_t effect;
        bool restarts;
        std::uint8_t fxType;
        std::uint8_t arpeggio;
    };
    for (Case c : {Case{12, true, 0, 0}, Case{13, false, 1, 0x30}, Case{14, false, 0, 0x30},
                   Case{15, false, 0, 0x30}}) {
        b.patterns.clear();
        ticks = 0;
        pattern(1)[0] = Row{1, 1, 0, 0};
        // Note 5 without an instrument, under each of effects 12 to 15 with parameter 0x30.
        pattern(1)[1] = Row{5, 0, c.effect, 0x30};
        start();
        // Tick 27 renders the last chunk of row 0, so by then the sample position has moved past
        // 0.
        tickTo(kFirstRowTick + 5);
        ASSERT_GT(channel(0).position, 0);
        player->tick(); // row 1, without the chunk that would move the position
        ++ticks;
        // Effect 12 restarts the sample from position 0; 13, 14 and 15 keep the position.
        EXPECT_EQ(channel(0).position == 0, c.restarts) << "effect " << int(c.effect);
        EXPECT_TRUE(channel(0).playing);
        EXPECT_EQ(voice(0).note, 5);
        // Period 680 is note 5 in every case.
        expectPeriod(0, 680, ticks);
        // Effect 13 sets fxType 1, and 13 to 15 store 0x30 as the arpeggio; effect 12 leaves both
        // at 0.
        EXPECT_EQ(voice(0).fxType, c.fxType) << "effect " << int(c.effect);
        EXPECT_EQ(voice(0).arpeggio, c.arpeggio) << "effect " << int(c.effect);
        // 13 and 14 restart the envelope, switching it on.
        EXPECT_EQ(voice(0).adsrMode, c.effect == 13 || c.effect == 14 ? 1 : 0);
    }
}

TEST_F(PlayerFixture, EmptySongPlaysSilence) {
    // With no steps the step count is 0, yet 200 chunks must still render and stay at the centre
    // level.
    b.steps.clear();
    image = b.build();
    song = std::make_unique<SongModule>(image.data(), image.size());
    ASSERT_EQ(song->load(), kLoadOk);
    ASSERT_EQ(song->stepCount, 0);
    player = std::make_unique<Sequencer>(*song, true);
    player->open();
    CaptureOutput out;
    player->mixer().setOutput(&out);
    tickTo(200);
    EXPECT_EQ(player->step(), 0);
    ASSERT_EQ(out.bytes.size(), 200u * 1764);
    for (std::uint8_t byte : out.bytes) {
        ASSERT_EQ(byte, 128);
    }
}

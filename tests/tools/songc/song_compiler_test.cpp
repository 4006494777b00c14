// The song compiler: note names, rows and effects, instrument records,
// generators, both synth-record layouts (checked through the real loader) and
// the error messages with their line numbers.
#include "music/song_module.h"
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ends each line with a newline and joins them, so the nth argument becomes line n of the source,
// which the error messages count.
std::string lines(std::initializer_list<const char*> text) {
    std::string s;
    for (const char* l : text) {
        s += std::string(l) + "\n";
    }
    return s;
}

// Uses EXPECT rather than ASSERT. A failed compile is reported and returns an empty module, and
// callers check for that before indexing.
Bytes compileOk(const std::string& source, SongLayout layout = SongLayout::Declared) {
    CompileResult r = compileSong(source, layout);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.module;
}

// Reads a big-endian 16-bit word at a byte offset, the order the module stores its counts and
// record fields in. For example, bytes 0x01 0x2C give 300.
int word(const Bytes& m, size_t at) {
    return m[at] << 8 | m[at + 1];
}

// A song of one pattern (the given rows) played by all four voices in one
// step; instrument 1 is a synth "lead", 2 a sample "kick".
std::string onePattern(const std::string& rows) {
    // Instruments are numbered in definition order, so lead is 1 and kick is 2. The sine table is
    // table 0 unless the source defines a table before it.
    return lines({"table wave sine", "synth lead", "  wave wave", "end", "sample kick",
                  "  bytes 1 2 3 4", "end", "pattern p"}) +
           rows + "\nend\nsteps\n  p | p | p | p\nend\n";
}

// The instrument records end at byte 512 and the step list follows at 16 bytes a step. With one
// step, the first pattern starts at 528, and a pattern is 16 rows of 3 bytes.
constexpr size_t kPattern1 = 512 + 16; // one step

// --- notes ---------------------------------------------------------------

struct NoteCase {
    const char* text;
    int number; // 0: not a note
};

// Note numbers count semitones with C-3 as 1. So A-3 is 1 + 9 = 10, C-4 is 13 and C-0 is 1 - 36 =
// -35. B-2 would be 0, which means no note, so it is refused. Octaves run 0..6 and letter case
// does not matter. The n form takes a signed decimal or 0x number, and every other spelling gives
// no value.
TEST(SongCompilerNotes, NamesMapOntoThePeriodTable) {
    // clang-format off
    const NoteCase cases[] = {
        {.text = "C-0", .number = -35},
        {.text = "C#0", .number = -34},
        {.text = "B-0", .number = -24},
        {.text = "C-1", .number = -23},
        {.text = "B-2", .number = 0},
        {.text = "C-3", .number = 1},
        {.text = "c-3", .number = 1},
        {.text = "A-3", .number = 10},
        {.text = "A#3", .number = 11},
        {.text = "C-4", .number = 13},
        {.text = "G#5", .number = 33},
        {.text = "B-6", .number = 48},
        {.text = "n-40", .number = -40},
        {.text = "n60", .number = 60},
        {.text = "n0x10", .number = 16},
        {.text = "H-3", .number = 0},
        {.text = "E#3", .number = 0},
        {.text = "B#3", .number = 0},
        {.text = "C-7", .number = 0},
        {.text = "C3", .number = 0},
        {.text = "C--", .number = 0},
        {.text = "Cb3", .number = 0},
        {.text = "n0", .number = 0},
        {.text = "n200", .number = 0},
        {.text = "", .number = 0},
        {.text = "C-33", .number = 0},
    };
    // clang-format on
    for (const NoteCase& c : cases) {
        // A case expecting 0 must give no value at all. Otherwise, value_or(999) turns a missing
        // value into a number that no case expects, so it fails.
        std::optional<int> n = noteNumber(c.text);
        if (c.number == 0) {
            EXPECT_FALSE(n.has_value()) << c.text;
        } else {
            EXPECT_EQ(n.value_or(999), c.number) << c.text;
        }
    }
}

// --- rows and effects ----------------------------------------------------

struct RowCase {
    const char* row;
    std::uint8_t bytes[3];
};

// A row becomes a note byte, a byte with the instrument in the high nibble and the effect in the
// low one, and a parameter. For "D#4 2 vol:48", D#4 is 13 + 3 = 16 (0x10), instrument 2 with
// effect 1 is 0x21, and 48 is 0x30. Notes are signed bytes, so C-0's -35 is 0xDD. A bare
// three-digit effect gives the effect nibble and the parameter in hex.
TEST(SongCompilerRows, RowsBecomeThreeBytes) {
    const RowCase cases[] = {
        {"C-3 lead", {0x01, 0x10, 0x00}},
        {"C-3 lead 000", {0x01, 0x10, 0x00}},
        {"--- .. 147", {0x00, 0x01, 0x47}},
        {"... - C40", {0x00, 0x0C, 0x40}},
        {"D#4 2 vol:48", {0x10, 0x21, 0x30}},
        {"C-0 kick", {0xDD, 0x20, 0x00}},
        {"B-6 15", {48, 0xF0, 0x00}},
        {"n-50 1", {0xCE, 0x10, 0x00}},
        {"C-3 lead arp:0x47", {0x01, 0x10, 0x47}},
        {"--- .. volume:$40", {0x00, 0x01, 0x40}},
        {"--- .. speed:3", {0x00, 0x02, 0x03}},
        {"--- .. e3:1", {0x00, 0x03, 0x01}},
        {"--- .. up:5", {0x00, 0x04, 0x05}},
        {"--- .. down:200", {0x00, 0x05, 0xC8}},
        {"--- .. vibrato:4", {0x00, 0x06, 0x04}},
        {"--- .. vib:2", {0x00, 0x06, 0x02}},
        {"--- .. jump:0", {0x00, 0x07, 0x00}},
        {"--- .. slide:-2", {0x00, 0x08, 0xFE}},
        {"--- .. slide:3", {0x00, 0x08, 0x03}},
        {"--- .. arpeggio:0x37", {0x00, 0x09, 0x37}},
        {"--- .. notrans:0x11", {0x00, 0x0A, 0x11}},
        {"--- .. fxtype:3", {0x00, 0x0B, 0x03}},
        {"--- .. e12:9", {0x00, 0x0C, 0x09}},
        {"E-3 .. fxflip", {0x05, 0x0D, 0x00}},
        {"E-3 .. restart", {0x05, 0x0E, 0x00}},
        {"E-3 .. legato", {0x05, 0x0F, 0x00}},
        {"E-3 .. legato:0x47", {0x05, 0x0F, 0x47}},
        {"--- .. fFf", {0x00, 0x0F, 0xFF}},
    };
    for (const RowCase& c : cases) {
        // The row under test is row 0; 15 empty rows follow.
        Bytes m = compileOk(onePattern(std::string(c.row) + "\n--- *15"));
        ASSERT_FALSE(m.empty()) << c.row;
        EXPECT_EQ(m[kPattern1], c.bytes[0]) << c.row;
        EXPECT_EQ(m[kPattern1 + 1], c.bytes[1]) << c.row;
        EXPECT_EQ(m[kPattern1 + 2], c.bytes[2]) << c.row;
        // The other fifteen rows must stay all zero, so a row never writes beyond its own three
        // bytes.
        for (size_t i = kPattern1 + 3; i < kPattern1 + 48; ++i) {
            EXPECT_EQ(m[i], 0) << c.row << " byte " << i - kPattern1;
        }
    }
}

// Cells separated by '|' fill consecutive rows, and *N repeats a cell N times. C-3 is row 0, rows
// 1..2 are empty, D-3 is row 3, and the E-3 kick row with effect 101 fills rows 8..10.
TEST(SongCompilerRows, SeveralRowsPerLineAndRepeats) {
    Bytes m = compileOk(onePattern("C-3 lead | --- *2 | D-3\n"
                                   "--- *4\n"
                                   "E-3 kick 101 *3 | --- *5"));
    const int notes[16] = {1, 0, 0, 3, 0, 0, 0, 0, 5, 5, 5, 0, 0, 0, 0, 0};
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(m[kPattern1 + 3 * r], notes[r]) << "row " << r;
    }
    // A note given without an instrument leaves the high nibble 0, and with no effect the low
    // nibble is 0 too.
    EXPECT_EQ(m[kPattern1 + 3 * 3 + 1], 0x00); // D-3 without instrument
    // The last copy of the repeated E-3 row still carries kick (2), effect 1 and parameter 0x01.
    EXPECT_EQ(m[kPattern1 + 3 * 10 + 1], 0x21);
    EXPECT_EQ(m[kPattern1 + 3 * 10 + 2], 0x01);
}

// A label names a step by its position. The first steps line repeats twice, as steps 0 and 1, so
// chorus is step 2, and three steps place the pattern at 512 + 48.
TEST(SongCompilerRows, JumpsMayNameAStepLabel) {
    std::string src = lines({"table w sine", "synth a", "  wave w", "end", "pattern p",
                             "  --- .. jump:chorus", "  --- *15", "end", "steps",
                             "  p | p | p | p *2", "  chorus: p | p | p | p", "end"});
    Bytes m = compileOk(src);
    size_t pattern = 512 + 3 * 16;
    EXPECT_EQ(m[pattern + 1], 0x07);
    EXPECT_EQ(m[pattern + 2], 2); // the labelled step comes after two repeated ones
}

// --- steps -----------------------------------------------------------------

TEST(SongCompilerSteps, EntriesCarryPatternAndBothTransposes) {
    // Each entry is a pattern word, then a signed sound-transpose byte, then a signed
    // note-transpose byte. For example, "two -7 i-0" gives 0 2, 0, 0xF9. A bare number names a
    // pattern by its number, and *2 at the end of the second line repeats its whole step, which
    // gives three steps.
    std::string src = lines(
        {"table w sine", "synth a", "  wave w", "end", "synth b", "  wave w", "end", "pattern one",
         "  C-3 a", "  --- *15", "end", "pattern two", "  C-3", "  --- *15", "end", "steps",
         "  two | one +12 | one i+1 | two -7 i-0", "  one | 2 | 1 -2 | two *2", "end"});
    Bytes m = compileOk(src);
    EXPECT_EQ(word(m, 30), 3); // steps
    const std::uint8_t step0[16] = {0, 2, 0, 0, 0, 1, 0, 12, 0, 1, 1, 0, 0, 2, 0, 0xF9};
    const std::uint8_t step1[16] = {0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0xFE, 0, 2, 0, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[512 + i], step0[i]) << i;
        EXPECT_EQ(m[528 + i], step1[i]) << i;
        EXPECT_EQ(m[544 + i], step1[i]) << i;
    }
    // Two patterns follow the three steps, then the one synth table.
    EXPECT_EQ(m.size(), 512 + 3 * 16 + 2 * 48 + 64u);
}

// A pattern no step plays is only reported (its jump to a missing step does
// not matter), and left out when it is numbered above every used one.
TEST(SongCompilerSteps, PatternsNoStepUsesAreReportedAndTrailingOnesLeftOut) {
    std::string src = lines({"table w sine", "synth a", "  wave w", "end", "pattern used",
                             "  --- *16", "end", "pattern spare", "  C-3 a jump:9", "  --- *15",
                             "end", "steps", "  used | used | used | used", "end"});
    CompileResult r = compileSong(src);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.module.size(), 512 + 16 + 48 + 64u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "line 8: pattern 'spare' is not used by any step and is left out");
}

// --- instruments -------------------------------------------------------------

TEST(SongCompilerInstruments, SampleRecordHoldsWordsAndBytesAsTheFormatSays) {
    // A sample record is a 24-byte title followed by four words: length in words, loop start in
    // bytes, loop length in words and volume. kick's 600 bytes give 300, and "loop 100 200" gives
    // a start of 100 and 200 bytes, that is 100 words.
    std::string src =
        lines({"sample 3 kick", "  title \"Kick Drum\"", "  length 600", "  loop 100 200",
               "  volume 40", "end", "sample snare", "  bytes 1 -1 2", "end", "pattern p",
               "  --- *16", "end", "steps", "  p | p | p | p", "end"});
    Bytes m = compileOk(src);
    // Instrument n's record sits at 32 + (n - 1) * 32, so kick, numbered 3, starts at 96.
    size_t kick = 32 + 2 * 32;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[kick])), "Kick Drum");
    EXPECT_EQ(word(m, kick + 24), 300); // words
    EXPECT_EQ(word(m, kick + 26), 100); // bytes, as stored
    EXPECT_EQ(word(m, kick + 28), 100); // words
    EXPECT_EQ(word(m, kick + 30), 40);
    // The snare takes the first free number; three listed bytes round up to
    // two words, and "no loop" is one word.
    size_t snare = 32;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[snare])), "snare");
    EXPECT_EQ(word(m, snare + 24), 2);
    EXPECT_EQ(word(m, snare + 26), 0);
    EXPECT_EQ(word(m, snare + 28), 1);
    EXPECT_EQ(word(m, snare + 30), 64);
    // Sample data in instrument order: the snare (number 1) first.
    size_t data = 512 + 16 + 48;
    ASSERT_EQ(m.size(), data + 4 + 600);
    EXPECT_EQ(m[data], 1);
    EXPECT_EQ(m[data + 1], 0xFF);
    EXPECT_EQ(m[data + 2], 2);
    EXPECT_EQ(m[data + 3], 0);
}

// Each setting gets its own value, so a field written to the wrong byte shows up. "tables 8" gives
// the synth-table count directly, and settings such as "wave 1" refer to tables by number.
const char* kFullSynth = R"(
tables 8
synth s
  wave 1 length=40
  volume 50
  adsr 2 length=10 speed=3 mode=once
  lfo 3 depth=4 length=11 delay=5 speed=6 mode=loop
  eg 4 length=12 delay=7 speed=8 mode=9
  fx smooth param=9 delay=10
  mod 5 length=13 speed=11 delay=12 mode=once
end
pattern p
  C-3 s | --- *15
end
steps
  p | p | p | p
end
)";

// The 32-byte record is compared byte for byte. The loader must then return the values written in
// the source, with lengths given in bytes, such as the wave's 40.
TEST(SongCompilerInstruments, SynthRecordV3HoldsEveryField) {
    Bytes m = compileOk(kFullSynth);
    const std::uint8_t expected[32] = {0xFF, 1, 0, 20, 1, 2, 0, 10, 3,  2, 3, 4,  0,  11, 5, 6,
                                       9,    4, 0, 12, 7, 8, 1, 9,  10, 1, 5, 11, 12, 50, 0, 13};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(m[32 + i], expected[i]) << "record byte " << i;
    }
    EXPECT_EQ(m[29], 8); // synth tables
    EXPECT_EQ(std::memcmp(&m[26], "V.3", 3), 0);

    // The loader reads the same settings back.
    SongModule song(m.data(), m.size());
    ASSERT_EQ(song.load(), kLoadOk);
    const SynthSettings& s = song.instrument(1)->synth;
    EXPECT_EQ(s.waveformLength, 40);
    EXPECT_EQ(s.lfoDelay, 5);
    EXPECT_EQ(s.egLength, 12);
    EXPECT_EQ(s.fxType, 1);
    EXPECT_EQ(s.modLength, 13);
    EXPECT_EQ(s.volume, 50);
}

// The conversion keeps bytes 0..13 and moves LFO delay/speed, the EG and the
// volume; compiled as V.2 and loaded, a synth must match its V.3 compile in
// all of those, and carry FX and MOD off as the conversion sets them.
TEST(SongCompilerLayouts, V2LoadsToTheSameSettingsAsV3) {
    // Synth a is instrument 1, sample s takes the first free number 2, and synth b is placed at 9.
    // The same source is compiled under both layouts and the results are compared once loaded.
    const char* src = R"(
song "LAYOUTS"
table w1 saw amp=90
table w2 sine
table env env 0 255/8 100/20
table lfo sine amp=20
table eg levels 0 64 128 255
synth a
  wave w1 length=64
  volume 48
  adsr env length=29 speed=2 mode=once
  lfo lfo depth=3 length=64 delay=9 speed=1 mode=loop
  eg eg length=4 delay=2 speed=5 mode=loop
end
sample s
  length 8
  saw period=8 amp=100
end
synth 9 b
  wave w2
  volume 64
end
pattern p
  C-3 a | D-3 s | E-3 b | --- *13
end
steps
  p | p | p | p
end
)";
    // The two layouts must give modules of the same size, because a record is 32 bytes in either.
    Bytes v2 = compileOk(src, SongLayout::V2);
    Bytes v3 = compileOk(src, SongLayout::V3);
    ASSERT_EQ(v2.size(), v3.size());
    EXPECT_EQ(std::memcmp(&v2[26], "V.2", 3), 0);
    // The V.2 record as stored: dropped bytes 0, unused tail 0.
    const std::uint8_t storedA[32] = {0xFF, 0, 0, 32, 1, 2, 0, 29, 2, 2,  3, 3, 0, 64, 0, 9,
                                      1,    2, 4, 0,  0, 4, 0, 2,  5, 48, 0, 0, 0, 0,  0, 0};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(v2[32 + i], storedA[i]) << "V.2 record byte " << i;
    }

    SongModule a(v2.data(), v2.size()), b(v3.data(), v3.size());
    ASSERT_EQ(a.load(), kLoadOk);
    ASSERT_EQ(b.load(), kLoadOk);
    EXPECT_STREQ(a.name, "LAYOUTS");
    for (int n : {1, 9}) {
        const SynthSettings& x = a.instrument(std::int16_t(n))->synth;
        const SynthSettings& y = b.instrument(std::int16_t(n))->synth;
        SCOPED_TRACE(n);
        EXPECT_EQ(x.waveformTable, y.waveformTable);
        EXPECT_EQ(x.waveformLength, y.waveformLength);
        EXPECT_EQ(x.adsrMode, y.adsrMode);
        EXPECT_EQ(x.adsrTable, y.adsrTable);
        EXPECT_EQ(x.adsrLength, y.adsrLength);
        EXPECT_EQ(x.adsrSpeed, y.adsrSpeed);
        EXPECT_EQ(x.lfoMode, y.lfoMode);
        EXPECT_EQ(x.lfoTable, y.lfoTable);
        EXPECT_EQ(x.lfoDepth, y.lfoDepth);
        EXPECT_EQ(x.lfoLength, y.lfoLength);
        EXPECT_EQ(x.lfoDelay, y.lfoDelay);
        EXPECT_EQ(x.lfoSpeed, y.lfoSpeed);
        EXPECT_EQ(x.egMode, y.egMode);
        EXPECT_EQ(x.egTable, y.egTable);
        EXPECT_EQ(x.egLength, y.egLength);
        EXPECT_EQ(x.egDelay, y.egDelay);
        EXPECT_EQ(x.egSpeed, y.egSpeed);
        EXPECT_EQ(x.volume, y.volume);
        // Neither synth sets FX or MOD, so both layouts load them switched off, and the V.2 load
        // gives fxParam and modSpeed as 1.
        EXPECT_EQ(x.fxType, 0);
        EXPECT_EQ(x.modMode, 0);
        EXPECT_EQ(y.fxType, 0);
        EXPECT_EQ(y.modMode, 0);
        EXPECT_EQ(x.fxParam, 1);
        EXPECT_EQ(x.modSpeed, 1);
    }
    // Instrument 2, the generated sample, keeps its 8-byte length in either layout.
    const Instrument* sa = a.instrument(2);
    const Instrument* sb = b.instrument(2);
    EXPECT_EQ(sa->length, 8);
    EXPECT_EQ(sb->length, 8);
    // Everything after the records (steps, patterns, tables, samples) is
    // the same once loaded.
    EXPECT_TRUE(std::equal(v2.begin() + 512, v2.end(), v3.begin() + 512));
}

// With no layout statement the compiler writes V.3, and "layout V.2" in the source changes that. A
// layout passed to compileSong, other than Declared, wins over the statement.
TEST(SongCompilerLayouts, DeclaredLayoutAndOverride) {
    std::string src = onePattern("--- *16");
    EXPECT_EQ(std::memcmp(&compileOk(src)[26], "V.3", 3), 0);
    EXPECT_EQ(std::memcmp(&compileOk("layout V.2\n" + src)[26], "V.2", 3), 0);
    EXPECT_EQ(std::memcmp(&compileOk("layout V.2\n" + src, SongLayout::V3)[26], "V.3", 3), 0);
    EXPECT_EQ(std::memcmp(&compileOk(src, SongLayout::V2)[26], "V.2", 3), 0);
}

// --- generators ---------------------------------------------------------------

struct TableCase {
    const char* definition;                    // one table, the song's table 0
    // The position within the 64-byte table and the byte found there, read as signed. Positions
    // that are not listed are not checked.
    std::vector<std::pair<int, int>> expected; // (position, signed stored byte)
};

// Sine amp=100 at position 8 of 64 is 100 · sin 45° = 70.7, stored as 71, and amp defaults to 127.
// env levels run 0..255 and are stored minus 128, and LEVEL/N reaches LEVEL over N positions. So 0
// to 255 over 4 positions passes 63.75, 127.5, 191.25 and 255, stored as -64, -1, 63 and 127. Two
// full squares of 100 add and clip to 127 and -128.
TEST(SongCompilerGenerators, TableFormulas) {
    const TableCase cases[] = {
        {"table t sine amp=100", {{0, 0}, {8, 71}, {16, 100}, {32, 0}, {48, -100}}},
        {"table t sine amp=100 cycles=2", {{8, 100}, {24, -100}, {40, 100}}},
        {"table t sine amp=100 phase=90", {{0, 100}, {32, -100}}},
        {"table t sine", {{16, 127}, {48, -127}}},
        {"table t square amp=50", {{0, 50}, {31, 50}, {32, -50}, {63, -50}}},
        {"table t square amp=50 duty=0.25", {{15, 50}, {16, -50}}},
        {"table t saw amp=64", {{0, -64}, {32, 0}, {63, 62}}},
        {"table t triangle amp=64", {{0, 0}, {8, 32}, {16, 64}, {32, 0}, {48, -64}}},
        {"table t ramp -64 62", {{0, -64}, {1, -62}, {63, 62}}},
        {"table t env 0 255/4 128/2",
         {{0, -128}, {1, -64}, {2, -1}, {3, 63}, {4, 127}, {5, 64}, {6, 0}, {63, 0}}},
        {"table t levels 0 128 255", {{0, -128}, {1, 0}, {2, 127}, {3, 0}}},
        {"table t bytes -128 127 $10", {{0, -128}, {1, 127}, {2, 16}, {3, 0}}},
        {"table t\n  square amp=100\n  square amp=100\nend", {{0, 127}, {40, -128}}},
        {"table t\n  bytes 1 2\n  levels 131\n  ramp 10 10\nend",
         {{0, 11}, {1, 12}, {2, 13}, {3, 10}}},
    };
    for (const TableCase& c : cases) {
        std::string src = std::string(c.definition) + "\n" + onePattern("--- *16");
        Bytes m = compileOk(src);
        ASSERT_FALSE(m.empty()) << c.definition;
        // The table defined first is table 0; onePattern's own comes next.
        size_t table = 512 + 16 + 48;
        for (auto [position, value] : c.expected) {
            EXPECT_EQ(std::int8_t(m[table + position]), value)
                << c.definition << " position " << position;
        }
    }
}

// Compiles one sample named s of the given length and returns its data bytes. If the module's size
// shows that anything else was written, or the compile failed, it returns an empty vector, which
// the callers' size asserts then report.
Bytes sampleBytes(const std::string& generatorLines, int length) {
    std::string src = "sample s\n  length " + std::to_string(length) + "\n" + generatorLines +
                      "\nend\npattern p\n  --- *16\nend\nsteps\n  p | p | p | p\nend\n";
    Bytes m = compileOk(src);
    size_t data = 512 + 16 + 48;
    if (m.size() != data + size_t(length)) {
        return {};
    }
    return Bytes(m.begin() + long(data), m.end());
}

TEST(SongCompilerGenerators, SampleFormulas) {
    // Decay halves the amplitude every `decay` positions.
    Bytes d = sampleBytes("  sine period=8 amp=100 decay=8", 32);
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(std::int8_t(d[2]), 84);  // 100 * 2^(-2/8)
    EXPECT_EQ(std::int8_t(d[10]), 42); // 100 * 2^(-10/8)
    EXPECT_EQ(std::int8_t(d[26]), 11); // 100 * 2^(-26/8) = 10.51
    EXPECT_EQ(std::int8_t(d[6]), -59); // -100 * 2^(-6/8)
    // Attack fades in linearly.
    Bytes a = sampleBytes("  square period=4 amp=100 attack=4", 8);
    ASSERT_EQ(a.size(), 8u);
    const int attack[8] = {0, 25, -50, -75, 100, 100, -100, -100};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::int8_t(a[i]), attack[i]) << i;
    }
    // Noise: a fixed sequence per seed, inside its amplitude.
    Bytes n1 = sampleBytes("  noise amp=10 seed=7", 64);
    Bytes n2 = sampleBytes("  noise amp=10 seed=7", 64);
    Bytes n3 = sampleBytes("  noise amp=10 seed=8", 64);
    EXPECT_EQ(n1, n2);
    EXPECT_NE(n1, n3);
    int distinct = 0;
    for (std::uint8_t b : n1) {
        EXPECT_LE(std::abs(int(std::int8_t(b))), 10);
        distinct += std::int8_t(b) != std::int8_t(n1[0]);
    }
    EXPECT_GT(distinct, 32);
    // A period sweep ends slower than it starts: count sign changes in each
    // half of a sine sweeping from period 8 to 32.
    Bytes s = sampleBytes("  sine period=8 to=32 amp=100", 256);
    ASSERT_EQ(s.size(), 256u);
    // Counts sign changes between neighbouring bytes in [from, to).
    auto crossings = [&](int from, int to) {
        int c = 0;
        for (int i = from + 1; i < to; ++i) {
            c += (std::int8_t(s[i - 1]) < 0) != (std::int8_t(s[i]) < 0);
        }
        return c;
    };
    // The period grows from 8 to 32, so the first half must cross zero at least 9 more times than
    // the second.
    EXPECT_GT(crossings(0, 128), crossings(128, 256) + 8);
}

// --- errors --------------------------------------------------------------------

struct ErrorCase {
    // The whole source text of one case and the exact error message it must produce.
    std::string source;
    const char* error;
};

TEST(SongCompilerErrors, NameTheLineAndWhatIsWrong) {
    const std::string song = lines({"table w sine", "synth lead", "  wave w", "end"}); // 4 lines
    const std::string steps = "steps\n  p | p | p | p\nend\n";
    const ErrorCase cases[] = {
        {song + "pattern p\n  H-3 lead\n  --- *15\nend\n" + steps, "line 6: unknown note 'H-3'"},
        {song + "pattern p\n  --- *15\nend\n" + steps,
         "line 7: pattern 'p' has 15 rows; a pattern has 16"},
        {song + "pattern p\n  --- *16\n  C-3 lead\nend\n" + steps,
         "line 7: pattern 'p' has more than 16 rows"},
        {song + "pattern p\n  --- *17\nend\n" + steps,
         "line 6: a row repeat must be 1..16, not 17"},
        {song + "pattern p\n  C-3 bass\n  --- *15\nend\n" + steps,
         "line 6: unknown instrument 'bass'"},
        {song + "pattern p\n  C-3 lead zap:4\n  --- *15\nend\n" + steps,
         "line 6: unknown effect 'zap:4'"},
        {song + "pattern p\n  C-3 lead vol\n  --- *15\nend\n" + steps,
         "line 6: effect 'vol' needs a value (vol:VALUE)"},
        {song + "pattern p\n  C-3 lead vol:256\n  --- *15\nend\n" + steps,
         "line 6: the value of 'vol' must be 0..64, not 256"},
        {song + "pattern p\n  C-3 lead 000 x\n  --- *15\nend\n" + steps,
         "line 6: a row is NOTE [INSTRUMENT [EFFECT]] [*COUNT]; found 'x' after the effect"},
        {song + "pattern p\n  C-3 16\n  --- *15\nend\n" + steps,
         "line 6: an instrument number must be 0..15, not 16"},
        {song + "pattern p\n  --- .. jump:4\n  --- *15\nend\n" + steps,
         "line 6: jump to step 4, but the song has 1 steps"},
        {song + "pattern p\n  --- .. jump:intro\n  --- *15\nend\n" + steps,
         "line 6: unknown step label 'intro'"},
        {song + "pattern p\n  B-2 lead\n  --- *15\nend\n" + steps,
         "line 6: B-2 cannot be played: its number is 0, which means no note"},
        {song + "pattern p\n  C-3 lead\n  --- *15\nend\nsteps\n  p | p -1 | p | p\nend\n",
         "line 10: note transpose -1 takes C-3 on row 0 of pattern 'p' (line 6) to B-2, note 0, "
         "which means no note"},
        {song + "pattern p\n  C-0 lead\n  --- *15\nend\nsteps\n  p | p -1 | p | p\nend\n",
         "line 10: note transpose -1 takes C-0 on row 0 of pattern 'p' (line 6) outside "
         "C-0..B-6"},
        {song + "pattern p\n  B-6 lead\n  --- *15\nend\nsteps\n  p | p | p +1 | p\nend\n",
         "line 10: note transpose 1 takes B-6 on row 0 of pattern 'p' (line 6) outside C-0..B-6"},
        {song + "pattern p\n  C-3 lead\n  --- *15\nend\nsteps\n  p | p | p | p i+15\nend\n",
         "line 10: sound transpose 15 turns instrument 1 on row 0 of pattern 'p' (line 6) into 16"},
        {song + "pattern p\n  --- *16\nend\nsteps\n  p | p | p\nend\n",
         "line 9: a step has four entries, one per voice, separated by '|'; found 3"},
        {song + "pattern p\n  --- *16\nend\nsteps\n  p | p | q | p\nend\n",
         "line 9: unknown pattern 'q'"},
        {song + "pattern p\n  --- *16\nend\nsteps\n  p | p | 2 | p\nend\n",
         "line 9: there is no pattern 2 (patterns are numbered 1..1)"},
        {song + "pattern p\n  --- *16\nend\nsteps\n  p | p | p x7 | p\nend\n",
         "line 9: after the pattern, expected +N / -N (note transpose) or i+N / i-N (sound "
         "transpose), not 'x7'"},
        {song + "pattern p\n  --- *16\nend\n",
         "line 1: the song has no steps (add a 'steps' block)"},
        {song + "pattern p\n  --- *16\n", "line 5: 'pattern p' has no 'end'"},
        {"synth a\n  wave w\nsample b\nend\n",
         "line 3: 'synth a' (line 1) needs an 'end' before 'sample'"},
        {"end\n", "line 1: 'end' with nothing open"},
        {"tempo 5\n", "line 1: unknown statement 'tempo'"},
        {"song \"A NAME LONGER THAN TWENTY-SIX\"\n",
         "line 1: the song name has 29 bytes; at most 26 fit"},
        {"song \"OPEN\n", "line 1: unterminated text (missing '\"')"},
        {"layout V.4\n", "line 1: unknown layout 'V.4' (V.2 or V.3)"},
        {"table w sine amp=x\n", "line 1: 'amp' must be a number, not 'x'"},
        {"table w sine size=3\n", "line 1: unknown setting 'size' for sine"},
        {"table w sine period=0\n", "line 1: 'period' must be 0.001..1000000, not 0"},
        {"table w wobble\n",
         "line 1: unknown generator 'wobble' (sine, triangle, saw, square, noise, ramp, env, "
         "bytes, levels)"},
        {"table w bytes 1 2 128\n", "line 1: a byte must be -128..127, not 128"},
        {"table w levels -1\n", "line 1: a level must be 0..255 without a sign, not '-1'"},
        {"table w env 0 255\n", "line 1: '255' is not LEVEL/POSITIONS"},
        {"table w sine\ntable w saw\n", "line 2: table 'w' is already defined on line 1"},
        {song + "synth lead\n", "line 5: instrument 'lead' is already defined on line 2"},
        {song + "synth 2 x\n  wave w\nend\nsynth 2 y\n  wave w\nend\n",
         "line 8: instrument number 2 is already taken by 'x'"},
        {song + "synth more\n  wave w\n  sparkle 3\nend\n",
         "line 7: unknown synth setting 'sparkle' (wave, volume, adsr, lfo, eg, fx, mod)"},
        {song + "synth more\n  wave w length=33\nend\n",
         "line 6: the wave length must be even (it is stored in words)"},
        {song + "synth more\n  wave w\n  adsr w speed=300\nend\n",
         "line 7: 'speed' must be 0..255, not 300"},
        {song + "synth more\n  wave w\n  lfo w pace=3\nend\n",
         "line 7: unknown setting 'pace' for 'lfo'"},
        {song + "synth more\n  wave w\n  eg w mode=often\nend\n",
         "line 7: a mode must be a number, not 'often'"},
        {song + "synth more\n  wave w\n  fx blur\nend\n",
         "line 7: an FX type must be a number, not 'blur'"},
        {song + "synth more\n  wave w length=66\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 5: the wave of 'more' reads 66 bytes from table 0, past the last synth table"},
        {song + "synth more\n  wave 1\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 5: the wave of 'more' uses table 1 but there are 1 synth tables"},
        {song + "synth more\n  wave w\n  adsr w length=65\nend\npattern p\n  --- *16\nend\n" +
             steps,
         "line 7: the ADSR of 'more' reads 65 bytes from table 0, past the last synth table"},
        {song + "synth more\n  wave w\n  mod w length=0\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 7: the MOD of 'more' has length 0; a running modulator needs 1 or more"},
        {song + "synth more\n  wave w\n  lfo nowhere\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 7: unknown table 'nowhere'"},
        {song + "synth more\n  wave w\n  fx next\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 7: FX 'next' of 'more' morphs toward table 1, which does not exist"},
        {song + "synth more\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 5: synth 'more' has no 'wave'"},
        {"layout V.2\n" + song +
             "synth more\n  wave w\n  fx smooth\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 8: synth 'more' uses FX, which the V.2 layout cannot hold"},
        {"layout V.2\n" + song + "synth more\n  wave w\n  mod w\nend\npattern p\n  --- *16\nend\n" +
             steps,
         "line 8: synth 'more' uses MOD, which the V.2 layout cannot hold"},
        {"sample s\n  length 601\nend\n",
         "line 2: the sample length must be even (it is stored in words)"},
        {"sample s\n  saw period=8\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 1: sample 's' uses a generator; give its 'length' in bytes"},
        {"sample s\n  length 2\n  bytes 1 2 3\nend\npattern p\n  --- *16\nend\n" + steps,
         "line 3: 3 bytes listed where 2 fit"},
        {"sample s\n  volume 65\nend\n", "line 2: the volume must be 0..64, not 65"},
        {"sample s\n  loop 0 3\nend\n",
         "line 2: the loop length must be even (it is stored in words)"},
        {"sample s\n  title \"TWENTY-FIVE CHARACTERS...\"\nend\n",
         "line 2: the title has 25 bytes; at most 24 fit"},
        {"sample 0 s\nend\n", "line 1: an instrument number must be 1..15, not 0"},
        {"pattern 3x\n", "line 1: '3x' is not a name (letters, digits, '_', '-', '.', starting "
                         "with a letter)"},
    };
    // Besides the exact message, a failed compile must return no module bytes at all.
    for (const ErrorCase& c : cases) {
        CompileResult r = compileSong(c.source);
        EXPECT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.module.empty()) << c.error;
    }
}

TEST(SongCompilerErrors, SixteenInstrumentsDoNotFit) {
    std::string src;
    for (int i = 0; i < 16; ++i) {
        src += "sample s" + std::to_string(i) + "\nend\n";
    }
    src += "pattern p\n  --- *16\nend\nsteps\n  p | p | p | p\nend\n";
    EXPECT_EQ(compileSong(src).error, "line 31: more than 15 instruments");
}

// C#3 is C-3 + 1 = 2, and lead gives the instrument nibble 1. ';' also starts a comment, even
// after a repeat count.
TEST(SongCompilerErrors, CommentsAndSharpsAreTold) {
    // '#' after a non-blank is part of a note; after a blank it starts a comment.
    Bytes m = compileOk(onePattern("C#3 lead # a comment ; and more\n--- *15 ; rest"));
    EXPECT_EQ(m[kPattern1], 2);
    EXPECT_EQ(m[kPattern1 + 1], 0x10);
}

// The error-pointer form returns the module bytes or no value. The successful size is one step,
// one pattern, onePattern's 64-byte table and kick's four data bytes.
TEST(SongCompilerErrors, OptionalFormSetsErrorText) {
    std::string error;
    EXPECT_FALSE(compileSong("tempo 5\n", SongLayout::V3, &error).has_value());
    EXPECT_EQ(error, "line 1: unknown statement 'tempo'");
    auto ok = compileSong(onePattern("--- *16"), SongLayout::V3, &error);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->size(), 512 + 16 + 48 + 64 + 4u);
}

} // namespace

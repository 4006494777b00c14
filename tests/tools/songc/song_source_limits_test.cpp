// The song compiler against hostile sources: malformed and oversized numbers
// in every place a number is read, NaN and infinity in generator settings,
// effect values at and past their ranges, counts past what the module can
// hold (refused at the first item over), and messages that quote what the
// source holds without letting it run long or unprintable.
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a test source by putting the number or word under test in place of the '@' in a context's
// template.
std::string replaced(std::string text, const std::string& token) {
    // Only the first '@' is replaced, so each template holds exactly one. A template without one
    // would make find return npos, and replace would then throw std::out_of_range.
    text.replace(text.find('@'), 1, token);
    return text;
}

// --- numbers ------------------------------------------------------------------

// Where a number is read, with the line it is on, how the message names it
// and its range. '@' stands for the number under test.
struct NumberContext {
    // Template of a minimal source that reaches the field, with '@' where the number goes.
    const char* source;
    // The line the expected message names; it is 2 when the field sits inside a sample, synth or
    // pattern block.
    int line;
    // Phrase that opens the message, such as "the volume" or "'length'".
    std::string what;
    // Range text exactly as the message prints it, passed to BadNumber::reason for the
    // out-of-range cases.
    std::string range;
    bool real = false;        // read as a real (generator settings)
    bool nameAllowed = false; // a word of letters would be read as a name there
};

// A malformed or oversized number, and the reason given for it whatever the
// context (`range` is the context's range).
struct BadNumber {
    // Text put in place of '@' in each context.
    std::string text;
    bool letters; // reads as a name where names are allowed
    // Builds the message tail after the field's phrase. Only the oversized cases use the range;
    // the malformed cases give the same text in every context.
    std::function<std::string(const std::string& range)> reason;
};

// Crosses every context with every bad number, so the message format is checked in each place the
// compiler reads a number.
TEST(SongSourceNumbers, EveryContextRefusesBadNumbersNamingTheLineAndTheField) {
    // Generator settings marked real accept fractions. Where nameAllowed is set, "nan" and "inf"
    // would be read as names, so those pairs are skipped below.
    const NumberContext contexts[] = {
        {"tables @\n", 1, "the table count", "0..255"},
        {"table t bytes 1 @\n", 1, "a byte", "-128..127"},
        {"table t levels @\n", 1, "a level", "0..255"},
        {"sample s\n  volume @\nend\n", 2, "the volume", "0..64"},
        {"sample s\n  length @\nend\n", 2, "the sample length", "0..65534"},
        {"sample s\n  loop @ 2\nend\n", 2, "the loop start", "0..65535"},
        {"sample s\n  loop 0 @\nend\n", 2, "the loop length", "0..65534"},
        {"sample @ s\nend\n", 1, "an instrument number", "1..15", false, true},
        {"synth s\n  volume @\nend\n", 2, "the volume", "0..255"},
        {"synth s\n  wave 0 length=@\nend\n", 2, "'length'", "2..65534"},
        {"synth s\n  wave @\nend\n", 2, "a table number", "0..255", false, true},
        {"synth s\n  adsr 0 speed=@\nend\n", 2, "'speed'", "0..255"},
        {"synth s\n  lfo 0 depth=@\nend\n", 2, "'depth'", "0..255"},
        {"synth s\n  eg 0 mode=@\nend\n", 2, "a mode", "0..255", false, true},
        {"synth s\n  fx @\nend\n", 2, "an FX type", "0..255", false, true},
        {"synth s\n  fx smooth param=@\nend\n", 2, "'param'", "0..255"},
        {"pattern p\n  --- *@\nend\n", 2, "a row repeat", "1..16"},
        {"pattern p\n  C-3 @\nend\n", 2, "an instrument number", "0..15", false, true},
        {"pattern p\n  --- .. vol:@\nend\n", 2, "the value of 'vol'", "0..64"},
        {"pattern p\n  --- .. slide:@\nend\n", 2, "the value of 'slide'", "-128..127"},
        {"pattern p\n  --- .. jump:@\nend\n", 2, "the value of 'jump'", "0..255", false, true},
        {"pattern p\n  --- .. e3:@\nend\n", 2, "the value of 'e3'", "0..255"},
        {"steps\n  p | p | p | p *@\nend\n", 2, "a step repeat", "1..65535"},
        {"steps\n  p | @ | p | p\nend\n", 2, "a pattern number", "0..65535", false, true},
        {"table t sine amp=@\n", 1, "'amp'", "-1000000..1000000", true},
        {"table t sine phase=@\n", 1, "'phase'", "-1000000..1000000", true},
        {"table t sine to=@\n", 1, "'to'", "0.001..1000000", true},
        {"table t square duty=@\n", 1, "'duty'", "0..1", true},
        {"table t noise seed=@\n", 1, "'seed'", "0..4294967295"},
        {"table t ramp @ 0\n", 1, "ramp FROM", "-1000000..1000000", true},
        {"table t ramp 0 @\n", 1, "ramp TO", "-1000000..1000000", true},
        {"table t env @\n", 1, "the start level", "0..255", true},
    };
    // Malformed text is quoted in the message. Numbers that are well formed but too big for the
    // range are printed unquoted after "must be <range>".
    const BadNumber numbers[] = {
        {"--5", false,
         [](const std::string&) { return "must be a number with at most one sign, not '--5'"; }},
        {"+-5", false,
         [](const std::string&) { return "must be a number with at most one sign, not '+-5'"; }},
        {"-0x-8000000000000000", false,
         [](const std::string&) { return "must be a number, not '-0x-8000000000000000'"; }},
        {"1x", false, [](const std::string&) { return "must be a number, not '1x'"; }},
        {"0x", false, [](const std::string&) { return "must be a number, not '0x'"; }},
        {"99999999999999999999", false,
         [](const std::string& range) {
             // For example, in the table-count context this gives "must be 0..255, not
             // 99999999999999999999".
             return "must be " + range + ", not 99999999999999999999";
         }},
        {"0x10000000000000000", false,
         [](const std::string& range) { return "must be " + range + ", not 0x10000000000000000"; }},
        {"1.5", false, [](const std::string&) { return "must be a whole number, not '1.5'"; }},
        {"nan", true, [](const std::string&) { return "must be a finite number, not 'nan'"; }},
        {"inf", true, [](const std::string&) { return "must be a finite number, not 'inf'"; }},
    };
    for (const NumberContext& c : contexts) {
        for (const BadNumber& n : numbers) {
            // Skipped because the compiler would take the word as a name and give a different
            // error.
            if (n.letters && c.nameAllowed) {
                continue;
            }
            // A fraction is a fine real.
            if (c.real && n.text == "1.5") {
                continue;
            }
            const std::string source = replaced(c.source, n.text);
            const CompileResult r = compileSong(source);
            EXPECT_EQ(r.error,
                      "line " + std::to_string(c.line) + ": " + c.what + " " + n.reason(c.range))
                << source;
            // A refused source must leave the module empty, not partly built.
            EXPECT_TRUE(r.module.empty()) << source;
        }
    }
}

// Note and sound transposes on a step take a sign, which other numbers refuse. Hex and a repeated
// sign are checked in several places.
TEST(SongSourceNumbers, SignsAndTransposes) {
    const std::string song = "table w sine\nsynth a\n  wave w\nend\npattern p\n  C-3 a\n"
                             "  --- *15\nend\nsteps\n";
    struct Case {
        std::string step;
        // An empty error means the step must compile.
        std::string error; // empty: compiles
    };
    // The first case compiles: a note transpose of +2, a sound transpose of i+0 and a signed hex
    // -0x2.
    const Case cases[] = {
        {"p | p +2 | p i+0 | p -0x2", ""},
        {"p | p --5 | p | p",
         "line 10: a note transpose must be a number with at most one sign, not '--5'"},
        {"p | p +-1 | p | p",
         "line 10: a note transpose must be a number with at most one sign, not '+-1'"},
        {"p | p i--1 | p | p",
         "line 10: a sound transpose must be a number with at most one sign, not '--1'"},
        {"p | p +128 | p | p", "line 10: a note transpose must be -128..127, not +128"},
        {"p | p -9223372036854775808 | p | p",
         "line 10: a note transpose must be -128..127, not -9223372036854775808"},
        {"p | p +nan | p | p", "line 10: a note transpose must be a finite number, not '+nan'"},
        // A sign where the number cannot be negative.
        {"p | +1 | p | p", "line 10: a pattern number must be 0..65535 without a sign, not '+1'"},
    };
    // Each case closes the steps block after the step line.
    for (const Case& c : cases) {
        const CompileResult r = compileSong(song + "  " + c.step + "\nend\n");
        // A case that compiles gives an empty error, so one comparison covers both outcomes.
        EXPECT_EQ(r.error, c.error) << c.step;
    }
    // Signs and prefixes piled up, each in one more place.
    EXPECT_EQ(compileSong("tables --9223372036854775808\n").error,
              "line 1: the table count must be a number with at most one sign, not "
              "'--9223372036854775808'");
    // A sign after the hex prefix makes the text not a number at all, not a sign error.
    EXPECT_EQ(compileSong("sample s\n  volume -0x-8000000000000000\nend\n").error,
              "line 2: the volume must be a number, not '-0x-8000000000000000'");
    // The same doubled sign refused in the table count as in a transpose.
    EXPECT_EQ(compileSong("tables --5\n").error,
              "line 1: the table count must be a number with at most one sign, not '--5'");
}

// A NaN or infinite setting would sum to silent tables, and a huge one would
// overflow the float-to-integer conversions: every setting is finite and bounded.
TEST(SongSourceNumbers, GeneratorSettingsAreFiniteAndBounded) {
    struct Case {
        const char* table;
        const char* error;
    };
    // Periods and cycles must be at least 0.001. The messages quote the text as written, such as
    // 1e-400, whatever it parses to. A setting that cannot be negative refuses a sign, and the
    // seed must be whole.
    const Case cases[] = {
        {"table t sine amp=nan", "line 1: 'amp' must be a finite number, not 'nan'"},
        {"table t sine phase=nan", "line 1: 'phase' must be a finite number, not 'nan'"},
        {"table t sine to=inf", "line 1: 'to' must be a finite number, not 'inf'"},
        {"table t sine period=-inf", "line 1: 'period' must be a finite number, not '-inf'"},
        {"table t sine cycles=1e-400", "line 1: 'cycles' must be 0.001..1000000, not 1e-400"},
        {"table t sine period=1e-320", "line 1: 'period' must be 0.001..1000000, not 1e-320"},
        {"table t sine amp=1e300", "line 1: 'amp' must be -1000000..1000000, not 1e300"},
        {"table t sine decay=-1", "line 1: 'decay' must be 0..1000000 without a sign, not '-1'"},
        {"table t square attack=1e7", "line 1: 'attack' must be 0..1000000, not 1e7"},
        {"table t noise seed=4294967296", "line 1: 'seed' must be 0..4294967295, not 4294967296"},
        {"table t noise seed=1.5", "line 1: 'seed' must be a whole number, not '1.5'"},
        {"table t ramp nan nan", "line 1: ramp FROM must be a finite number, not 'nan'"},
        {"table t ramp 0 -inf", "line 1: ramp TO must be a finite number, not '-inf'"},
        {"table t env 0 255/inf",
         "line 1: the positions in '255/inf' must be a finite number, not 'inf'"},
        {"table t env 0 255/1e300",
         "line 1: the positions in '255/1e300' must be a whole number, not '1e300'"},
        {"table t env 0 255/65536",
         "line 1: the positions in '255/65536' must be 0..65535, not 65536"},
        {"table t env 0 nan/4", "line 1: the level in 'nan/4' must be a finite number, not 'nan'"},
        {"table t env 0 256/4", "line 1: the level in '256/4' must be 0..255, not 256"},
        {"table t env 300", "line 1: the start level must be 0..255, not 300"},
        // Each generator takes the settings the format lists for it.
        {"table t sine duty=0.5", "line 1: unknown setting 'duty' for sine"},
        {"table t sine seed=3", "line 1: unknown setting 'seed' for sine"},
        {"table t noise period=8", "line 1: unknown setting 'period' for noise"},
    };
    // The source is just the table line plus a newline.
    for (const Case& c : cases) {
        EXPECT_EQ(compileSong(std::string(c.table) + "\n").error, c.error) << c.table;
    }
}

// --- effects ------------------------------------------------------------------

struct EffectRange {
    // Effect name as written in a row, before the colon.
    const char* name;
    // Effect number the row must store in the byte after the row's first byte.
    int effect;
    // Inclusive range of the value. A low below zero means the value takes a sign.
    int low, high;
};

// A row in pattern 1, which no step plays (so a jump is not checked against
// the song's length); pattern 2 is played.
Bytes rowInSpare(const std::string& row, std::string* error) {
    const std::string src = "pattern spare\n  --- .. " + row +
                            "\n  --- *15\nend\npattern p\n  --- *16\nend\n"
                            "steps\n  p | p | p | p\nend\n";
    // On error the module is empty, so callers index the returned bytes only after checking the
    // error.
    const CompileResult r = compileSong(src);
    *error = r.error;
    // The error comes back through the out-parameter, and the bytes are the return value.
    return r.module;
}

// The named effects and the e0..e15 forms must store the right number and value at both ends of
// each range. The names vol and volume allow only 0..64, while e1, the same effect number, allows
// the whole byte.
TEST(SongSourceEffects, EachValueRangeEndsWhereTheFormatSays) {
    // clang-format off
    const EffectRange ranges[] = {
        {.name = "arp", .effect = 0, .low = 0, .high = 255},
        {.name = "vol", .effect = 1, .low = 0, .high = 64},
        {.name = "volume", .effect = 1, .low = 0, .high = 64},
        {.name = "speed", .effect = 2, .low = 0, .high = 255},
        {.name = "up", .effect = 4, .low = 0, .high = 255},
        {.name = "down", .effect = 5, .low = 0, .high = 255},
        {.name = "vibrato", .effect = 6, .low = 0, .high = 255},
        {.name = "vib", .effect = 6, .low = 0, .high = 255},
        {.name = "jump", .effect = 7, .low = 0, .high = 255},
        {.name = "slide", .effect = 8, .low = -128, .high = 127},
        {.name = "arpeggio", .effect = 9, .low = 0, .high = 255},
        {.name = "notrans", .effect = 10, .low = 0, .high = 255},
        {.name = "fxtype", .effect = 11, .low = 0, .high = 255},
        {.name = "fxflip", .effect = 13, .low = 0, .high = 255},
        {.name = "restart", .effect = 14, .low = 0, .high = 255},
        {.name = "legato", .effect = 15, .low = 0, .high = 255},
        {.name = "e0", .effect = 0, .low = 0, .high = 255},
        {.name = "e1", .effect = 1, .low = 0, .high = 255},
        {.name = "e8", .effect = 8, .low = 0, .high = 255},
        {.name = "e15", .effect = 15, .low = 0, .high = 255},
    };
    // clang-format on
    constexpr size_t kRow0 = 512 + 16; // pattern 1, row 0
    // Each entry is checked at its two ends and then one past each end.
    for (const EffectRange& e : ranges) {
        const std::string name = e.name;
        // Both ends must compile. The stored value is the low byte, so slide:-128 stores 0x80.
        for (int value : {e.low, e.high}) {
            std::string error;
            const Bytes m = rowInSpare(name + ":" + std::to_string(value), &error);
            // ASSERT stops this test before m is indexed when compiling failed and the module is
            // empty.
            ASSERT_EQ(error, "") << name << ":" << value;
            EXPECT_EQ(m[kRow0 + 1], e.effect) << name << ":" << value;
            EXPECT_EQ(m[kRow0 + 2], std::uint8_t(value)) << name << ":" << value;
        }
        // For vol this builds "0..64", the text the message quotes.
        const std::string range = std::to_string(e.low) + ".." + std::to_string(e.high);
        // For vol this gives 65 and -1; for slide, 128 and -129.
        const int above = e.high + 1, below = e.low - 1;
        std::string error;
        // Only the error is checked past the ends, so the returned module is dropped.
        rowInSpare(name + ":" + std::to_string(above), &error);
        EXPECT_EQ(error, "line 2: the value of '" + name + "' must be " + range + ", not " +
                             std::to_string(above));
        // The error variable is reused; each compile overwrites it.
        rowInSpare(name + ":" + std::to_string(below), &error);
        // Below an unsigned range, the value's sign is what gets refused, and the text is quoted:
        // vol:-1 gives "must be 0..64 without a sign, not '-1'". Slide takes a sign, so -129 is
        // refused as out of range and left unquoted.
        EXPECT_EQ(error, e.low < 0 ? "line 2: the value of '" + name + "' must be " + range +
                                         ", not " + std::to_string(below)
                                   : "line 2: the value of '" + name + "' must be " + range +
                                         " without a sign, not '" + std::to_string(below) + "'");
    }
    // slide:200 would be the byte of slide:-56, which slides the other way.
    std::string error;
    // A positive value past 127 is refused rather than wrapped into the byte.
    rowInSpare("slide:200", &error);
    EXPECT_EQ(error, "line 2: the value of 'slide' must be -128..127, not 200");
    rowInSpare("vol:200", &error);
    EXPECT_EQ(error, "line 2: the value of 'vol' must be 0..64, not 200");
    // Raw effect numbers stop at e15, and the message quotes the whole item, value included.
    rowInSpare("e16:1", &error);
    EXPECT_EQ(error, "line 2: unknown effect 'e16:1'");
    // A sign inside the e-number is not read as a number.
    rowInSpare("e+1:1", &error);
    EXPECT_EQ(error, "line 2: unknown effect 'e+1:1'");
}

// --- counts -------------------------------------------------------------------

std::string tables(int count) {
    // Each table takes one line, so table N (counting from 1) is on line N.
    std::string s;
    for (int i = 0; i < count; ++i) {
        // Distinct names, so that only the count limit can fail.
        s += "table t" + std::to_string(i) + " sine\n";
    }
    return s;
}

// A single 16-row pattern played by one four-entry step: six lines that finish a source so it
// compiles.
const std::string kPlayed = "pattern p\n  --- *16\nend\nsteps\n  p | p | p | p\nend\n";

// Each limit is reached exactly, then passed by one item, and the message must name that item's
// line.
TEST(SongSourceCounts, TheFirstItemOverALimitFailsOnItsLine) {
    // 255 tables fit; the 256th fails at once, before the lines after it.
    const CompileResult most = compileSong(tables(255) + kPlayed);
    // 255 tables plus kPlayed must compile.
    ASSERT_TRUE(most.ok()) << most.error;
    // In the modules built here, byte 29 holds the table count.
    EXPECT_EQ(most.module[29], 255);
    EXPECT_EQ(compileSong(tables(256) + "nonsense\n").error,
              "line 256: too many synth tables; the module holds at most 255");
    EXPECT_EQ(compileSong(tables(100000)).error,
              "line 256: too many synth tables; the module holds at most 255");

    // 65535 steps fit; one more fails on its line.
    const std::string steps = "pattern p\n  --- *16\nend\nsteps\n  p | p | p | p *65535\n";
    // One step line repeated 65535 times must compile.
    const CompileResult full = compileSong(steps + "end\n");
    ASSERT_TRUE(full.ok()) << full.error;
    // Bytes 30 and 31 hold the step count, high byte first.
    EXPECT_EQ(full.module[30] << 8 | full.module[31], 65535);
    EXPECT_EQ(compileSong(steps + "  p | p | p | p\nend\n").error, "line 6: more than 65535 steps");
    // 40000 plus 40000 passes 65535 on the second step line. That line fails before the missing
    // "end" matters.
    EXPECT_EQ(compileSong("pattern p\n  --- *16\nend\nsteps\n" + std::string(2, ' ') +
                          "p | p | p | p *40000\n  p | p | p | p *40000\n")
                  .error,
              "line 6: more than 65535 steps");

    // 65535 patterns fit (a step holds a pattern number in a word).
    std::string patterns;
    for (int i = 0; i < 65535; ++i) {
        patterns += "pattern p" + std::to_string(i) + "\n  --- *16\nend\n";
    }
    EXPECT_EQ(compileSong(patterns + "pattern extra\n").error,
              "line 196606: more than 65535 patterns (a step holds a pattern's number in a word)");

    // Listed bytes stop at what the table or sample holds.
    std::string list64 = "table t\n  bytes";
    for (int i = 0; i < 64; ++i) {
        list64 += " 1";
    }
    EXPECT_TRUE(compileSong(list64 + "\nend\n" + kPlayed).ok());
    EXPECT_EQ(compileSong(list64 + "\n  bytes 1\nend\n").error,
              "line 3: more bytes listed than the 64 that fit");
    std::string sample = "sample s\n";
    for (int line = 0; line < 65534 / 2; ++line) {
        sample += "  bytes 1 2\n";
    }
    const CompileResult big = compileSong(sample + "end\n" + kPlayed);
    ASSERT_TRUE(big.ok()) << big.error;
    EXPECT_EQ(compileSong(sample + "  levels 0\nend\n").error,
              "line 32769: more bytes listed than the 65534 that fit");

    // 32 generator lines are summed; the 33rd is refused.
    std::string layers = "sample s\n  length 8\n";
    for (int i = 0; i < 32; ++i) {
        layers += "  sine amp=1\n";
    }
    EXPECT_TRUE(compileSong(layers + "end\n" + kPlayed).ok());
    EXPECT_EQ(compileSong(layers + "  saw\nend\n").error,
              "line 35: more than 32 generator lines in one table or sample");

    // The 16th instrument fails on its own line, before any later error.
    std::string instruments;
    for (int i = 0; i < 16; ++i) {
        instruments += "sample s" + std::to_string(i) + "\nend\n";
    }
    // The limit error comes first and the "nonsense" line is never read.
    EXPECT_EQ(compileSong(instruments + "nonsense\n").error, "line 31: more than 15 instruments");
}

// Unused patterns are warned one by one up to ten; the rest get one summary warning.
TEST(SongSourceCounts, UnusedPatternsAreCountedAfterTheFirstTen) {
    std::string src;
    for (int i = 0; i < 15; ++i) {
        src += "pattern spare" + std::to_string(i) + "\n  --- *16\nend\n";
    }
    const CompileResult r = compileSong(src + kPlayed);
    ASSERT_TRUE(r.ok()) << r.error;
    // Ten single warnings plus one summary make eleven.
    ASSERT_EQ(r.warnings.size(), 11u);
    EXPECT_EQ(r.warnings[0], "line 1: pattern 'spare0' is not used by any step");
    EXPECT_EQ(r.warnings[9], "line 28: pattern 'spare9' is not used by any step");
    EXPECT_EQ(r.warnings[10], "line 31: 5 more patterns are not used by any step");
}

// --- messages -----------------------------------------------------------------

TEST(SongSourceMessages, QuoteAtMostFortyPrintableCharacters) {
    using namespace std::string_literals;
    // 10 << 20 is 10485760 letters. The quoted word is cut to 40 characters ("tempo" plus 35 x)
    // and followed by "...".
    const std::string longWord = "tempo" + std::string(10 << 20, 'x');
    const std::string forty = "tempo" + std::string(35, 'x');
    // Long names test the same cut for pattern and table names.
    const std::string longName(100000, 'a');
    struct Case {
        std::string source;
        // The exact error each source must give.
        std::string error;
    };
    const Case cases[] = {
        {longWord + " 3\n", "line 1: unknown statement '" + forty + "...'"},
        {"te\0mpo 3\n"s, "line 1: unknown statement 'te\\x00mpo'"},
        {"\x1b[2J 3\n", "line 1: unknown statement '\\x1B[2J'"},
        {"song \"X\"\r\nbad\x7f\xff\n", "line 2: unknown statement 'bad\\x7F\\xFF'"},
        {"pattern p\n  C-3 .. vol:" + std::string(1000, '9') + "\n",
         "line 2: the value of 'vol' must be 0..64, not " + std::string(40, '9') + "..."},
        {"steps\n  " + longName + " | p | p | p\nend\n",
         "line 2: unknown pattern '" + std::string(40, 'a') + "...'"},
        {"table " + longName + " sine\ntable " + longName + " saw\n",
         "line 2: table '" + std::string(40, 'a') + "...' is already defined on line 1"},
        // A byte-order mark starts only the first line.
        {"\xEF\xBB\xBFtempo 3\n", "line 1: unknown statement 'tempo'"},
        {"song \"X\"\n\xEF\xBB\xBFtempo 3\n", "line 2: unknown statement '\xEF\xBB\xBFtempo'"},
    };
    // Each source is compiled on its own, and only its error is compared.
    for (const Case& c : cases) {
        const CompileResult r = compileSong(c.source);
        EXPECT_EQ(r.error, c.error);
    }
    // A source saved with a byte-order mark compiles to the same module.
    const CompileResult plain = compileSong(tables(1) + kPlayed);
    // With a byte-order mark in front, the source must give a byte-for-byte identical module.
    const CompileResult marked = compileSong("\xEF\xBB\xBF" + tables(1) + kPlayed);
    // An ASSERT, because comparing modules means nothing if the marked source failed.
    ASSERT_TRUE(marked.ok()) << marked.error;
    EXPECT_EQ(marked.module, plain.module);
    // Warnings quote names the same way.
    const CompileResult warned =
        compileSong("pattern " + longName + "\n  --- *16\nend\n" + kPlayed);
    // One unused pattern gives exactly one warning, with its name cut to forty characters.
    ASSERT_EQ(warned.warnings.size(), 1u);
    EXPECT_EQ(warned.warnings[0],
              "line 1: pattern '" + std::string(40, 'a') + "...' is not used by any step");
}

} // namespace

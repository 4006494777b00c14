// The number reader, the quoting of user text in messages and the naming of
// a file's problem that every program shares.
#include "base/message.h"
#include "base/numbers.h"
#include "base/quote.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using base::Radix;

// These bounds give the widest range, where only the size of std::int64_t limits a value.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct IntegerCase {
    std::string text;
    std::int64_t low, high;
    Radix radix;
    std::int64_t value; // when error is empty
    std::string error;
};

TEST(ReadInteger, AcceptsAndRefusesWithAReason) {
    const Radix dec = Radix::Decimal, hex = Radix::DecimalOrHex;
    // With low >= 0, any sign is refused, even "-0", which -1..1 accepts; DecimalOrHex takes 0x,
    // 0X or $ after an optional sign. "-0x8000000000000000" is kMin, though its digits alone
    // exceed kMax. Out-of-range text is echoed as typed and unquoted, while text that is no number
    // is echoed quoted, with a tab shown as \x09.
    const IntegerCase cases[] = {
        // Accepted spellings.
        {"0", 0, 255, dec, 0, ""},
        {"255", 0, 255, dec, 255, ""},
        {"007", 0, 255, dec, 7, ""},
        {"-128", -128, 127, dec, -128, ""},
        {"+127", -128, 127, dec, 127, ""},
        {"-0", -1, 1, dec, 0, ""},
        {"0x40", 0, 255, hex, 64, ""},
        {"0XfF", 0, 255, hex, 255, ""},
        {"$40", 0, 255, hex, 64, ""},
        {"-0x80", -128, 127, hex, -128, ""},
        {"-$10", -128, 127, hex, -16, ""},
        {"9223372036854775807", kMin, kMax, dec, kMax, ""},
        {"-9223372036854775808", kMin, kMax, dec, kMin, ""},
        {"-0x8000000000000000", kMin, kMax, hex, kMin, ""},
        // Out of range, however large: the text is echoed, never a wrapped value.
        {"256", 0, 255, dec, 0, "must be 0..255, not 256"},
        {"-129", -128, 127, dec, 0, "must be -128..127, not -129"},
        {"0x100", 0, 255, hex, 0, "must be 0..255, not 0x100"},
        {"9223372036854775808", kMin, kMax, dec, 0,
         "must be -9223372036854775808..9223372036854775807, not 9223372036854775808"},
        {"-9223372036854775809", kMin, kMax, dec, 0,
         "must be -9223372036854775808..9223372036854775807, not -9223372036854775809"},
        {"18446744073709551616", 0, 255, dec, 0, "must be 0..255, not 18446744073709551616"},
        {"-0x8000000000000000", -128, 127, hex, 0, "must be -128..127, not -0x8000000000000000"},
        {"0x10000000000000000", 0, 255, hex, 0, "must be 0..255, not 0x10000000000000000"},
        // Signs: two of them, or one the range does not take.
        {"--5", -9, 9, dec, 0, "must be a number with at most one sign, not '--5'"},
        {"--9223372036854775808", kMin, kMax, dec, 0,
         "must be a number with at most one sign, not '--9223372036854775808'"},
        {"+-5", -9, 9, dec, 0, "must be a number with at most one sign, not '+-5'"},
        {"-0x-8000000000000000", kMin, kMax, hex, 0,
         "must be a number, not '-0x-8000000000000000'"},
        {"0x+5", 0, 255, hex, 0, "must be a number, not '0x+5'"},
        {"+5", 0, 255, dec, 0, "must be 0..255 without a sign, not '+5'"},
        {"-5", 0, 255, dec, 0, "must be 0..255 without a sign, not '-5'"},
        {"-0", 0, 255, dec, 0, "must be 0..255 without a sign, not '-0'"},
        // Not a number at all.
        {"", 0, 255, dec, 0, "must be a number, not empty text"},
        {"-", -9, 9, dec, 0, "must be a number, not '-'"},
        {" 5", 0, 255, dec, 0, "must be a number, not ' 5'"},
        {"5 ", 0, 255, dec, 0, "must be a number, not '5 '"},
        {"\t5", 0, 255, dec, 0, "must be a number, not '\\x095'"},
        {"5x", 0, 255, dec, 0, "must be a number, not '5x'"},
        {"0x", 0, 255, hex, 0, "must be a number, not '0x'"},
        {"$", 0, 255, hex, 0, "must be a number, not '$'"},
        {"0xg", 0, 255, hex, 0, "must be a number, not '0xg'"},
        {"ff", 0, 255, hex, 0, "must be a number, not 'ff'"},
        {"0x40", 0, 255, dec, 0, "must be a decimal number, not '0x40'"},
        {"$40", 0, 255, dec, 0, "must be a decimal number, not '$40'"},
        {"1.5", 0, 255, dec, 0, "must be a whole number, not '1.5'"},
        {"1e3", 0, 9999, dec, 0, "must be a whole number, not '1e3'"},
        {"nan", 0, 255, dec, 0, "must be a finite number, not 'nan'"},
        {"-Inf", -9, 9, dec, 0, "must be a finite number, not '-Inf'"},
    };
    // value is compared only when no error is expected; a refused case's value is left unchecked.
    for (const IntegerCase& c : cases) {
        const base::Number<std::int64_t> n = base::readInteger(c.text, c.low, c.high, c.radix);
        EXPECT_EQ(n.error, c.error) << "'" << c.text << "'";
        if (c.error.empty()) {
            EXPECT_EQ(n.value, c.value) << "'" << c.text << "'";
        }
    }
}

struct RealCase {
    std::string text;
    double low, high;
    Radix radix;
    double value; // when error is empty
    std::string error;
};

TEST(ReadReal, AcceptsFiniteDecimalsInRange) {
    const Radix dec = Radix::Decimal, hex = Radix::DecimalOrHex;
    // A leading or trailing dot and an exponent are accepted; hex takes whole numbers only, so
    // "0x1p3" is refused. "1e-400" becomes zero and is accepted, while "1e400" is out of range
    // with its text echoed. Bounds print in short form, as 1000000 and 0.001.
    const RealCase cases[] = {
        {"0.25", 0, 1, dec, 0.25, ""},
        {".5", 0, 1, dec, 0.5, ""},
        {"1.", 0, 1, dec, 1.0, ""},
        {"1e3", 0, 1e6, dec, 1000, ""},
        {"2.5E-1", 0, 1, dec, 0.25, ""},
        {"-90", -360, 360, dec, -90, ""},
        {"+90", -360, 360, dec, 90, ""},
        {"$40", 0, 255, hex, 64, ""},
        {"-0x40", -255, 255, hex, -64, ""},
        {"1e-400", -1, 1, dec, 0, ""}, // closer to zero than a double: zero
        {"nan", -1e6, 1e6, dec, 0, "must be a finite number, not 'nan'"},
        {"NaN", -1e6, 1e6, dec, 0, "must be a finite number, not 'NaN'"},
        {"-nan", -1e6, 1e6, dec, 0, "must be a finite number, not '-nan'"},
        {"inf", -1e6, 1e6, dec, 0, "must be a finite number, not 'inf'"},
        {"infinity", -1e6, 1e6, dec, 0, "must be a finite number, not 'infinity'"},
        {"1e300", -1e6, 1e6, dec, 0, "must be -1000000..1000000, not 1e300"},
        {"1e400", -1e6, 1e6, dec, 0, "must be -1000000..1000000, not 1e400"},
        {"-1e400", -1e6, 1e6, dec, 0, "must be -1000000..1000000, not -1e400"},
        {"0.000001", 0.001, 1e6, dec, 0, "must be 0.001..1000000, not 0.000001"},
        {"1.5", 0, 1, dec, 0, "must be 0..1, not 1.5"},
        {"-0.5", 0, 1, dec, 0, "must be 0..1 without a sign, not '-0.5'"},
        {"--1", -9, 9, dec, 0, "must be a number with at most one sign, not '--1'"},
        {"1e", 0, 9, dec, 0, "must be a number, not '1e'"},
        {".", 0, 9, dec, 0, "must be a number, not '.'"},
        {"1..2", 0, 9, dec, 0, "must be a number, not '1..2'"},
        {"0x1p3", 0, 99, hex, 0, "must be a number, not '0x1p3'"},
        {"0x10", 0, 99, dec, 0, "must be a decimal number, not '0x10'"},
        {"", 0, 9, dec, 0, "must be a number, not empty text"},
        {" 1", 0, 9, dec, 0, "must be a number, not ' 1'"},
    };
    for (const RealCase& c : cases) {
        const base::Number<double> n = base::readReal(c.text, c.low, c.high, c.radix);
        EXPECT_EQ(n.error, c.error) << "'" << c.text << "'";
        if (c.error.empty()) {
            // The doubles are compared exactly, and every expected value (0.25, 0.5, 64, 1000 and
            // so on) is exact in binary.
            EXPECT_EQ(n.value, c.value) << "'" << c.text << "'";
        }
    }
}

TEST(ReadNumbers, RefusalsEchoAtMostTheStartOfALongWord) {
    // 100000 digits test how far an echo may reach: it holds 40 characters then "...".
    const std::string digits(100000, '9');
    EXPECT_EQ(base::readInteger(digits, 0, 255).error,
              "must be 0..255, not " + std::string(40, '9') + "...");
    // Inside the quotes the 'x' counts toward the forty, leaving room for 39 nines before "...".
    EXPECT_EQ(base::readReal("x" + digits, 0, 1).error,
              "must be a number, not 'x" + std::string(39, '9') + "...'");
}

struct QuoteCase {
    std::string text;
    std::string shown;
};

TEST(Quote, ShowsOnePrintableLineOfAtMostFortyCharacters) {
    using namespace std::string_literals;
    // Control bytes and bytes that are not valid UTF-8 become \xHH in upper case, each byte on its
    // own, and a backslash is doubled. Valid UTF-8 passes through, except the listed characters.
    // Text longer than forty characters, counted after decoding, is cut and "..." is added.
    const QuoteCase cases[] = {
        {"tempo", "tempo"},
        {"", ""},
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(41, 'a'), std::string(40, 'a') + "..."},
        {"a\0b"s, "a\\x00b"},
        {"line\nnext\r\t", "line\\x0Anext\\x0D\\x09"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},                     // UTF-8 passes
        {"\xef\xbb\xbfsong", "\xef\xbb\xbfsong"},           // a BOM is a character
        {"\xf0\x9f\x8e\xb5 note", "\xf0\x9f\x8e\xb5 note"}, // four bytes, one character
        {"\xc2\x85", "\\xC2\\x85"},                         // C1 control: next line
        {"\xc2\x9f", "\\xC2\\x9F"},                         // the last C1 control
        {"\xc2\xa0", "\xc2\xa0"},                           // no-break space passes
        // What turns the direction of the text after it, or breaks the line.
        {"a\xe2\x80\xae"
         "b",
         "a\\xE2\\x80\\xAE"
         "b"},                               // U+202E right-to-left override
        {"\xe2\x80\xaa", "\\xE2\\x80\\xAA"}, // U+202A left-to-right embedding
        {"\xe2\x81\xa6", "\\xE2\\x81\\xA6"}, // U+2066 left-to-right isolate
        {"\xe2\x81\xa9", "\\xE2\\x81\\xA9"}, // U+2069 pop directional isolate
        {"\xe2\x80\x8e", "\\xE2\\x80\\x8E"}, // U+200E left-to-right mark
        {"\xe2\x80\x8f", "\\xE2\\x80\\x8F"}, // U+200F right-to-left mark
        {"\xd8\x9c", "\\xD8\\x9C"},          // U+061C Arabic letter mark
        {"\xe2\x80\xa8", "\\xE2\\x80\\xA8"}, // U+2028 line separator
        {"\xe2\x80\xa9", "\\xE2\\x80\\xA9"}, // U+2029 paragraph separator
        // Their neighbours pass.
        {"\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b",
         "\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b"},
        // An escaped character counts as one of the forty.
        {std::string(39, 'a') + "\xe2\x80\xae" + "b", std::string(39, 'a') + "\\xE2\\x80\\xAE..."},
        {"\xff\xfe", "\\xFF\\xFE"},                   // not UTF-8
        {"\xc3", "\\xC3"},                            // cut short
        {"\xc0\xaf", "\\xC0\\xAF"},                   // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
        // Forty characters, counted as characters: no sequence is cut.
        {std::string(39, 'a') + "\xc3\xa9\xc3\xa9", std::string(39, 'a') + "\xc3\xa9..."},
        {std::string(45, '\0'),
         [] {
             // 45 NUL bytes give 40 escapes of four bytes each plus "...", 163 bytes in all but
             // still 40 characters.
             std::string s;
             for (int i = 0; i < 40; ++i) {
                 s += "\\x00";
             }
             return s + "...";
         }()},
    };
    for (const QuoteCase& c : cases) {
        // The failure message streams the shown form, so a failing case puts escapes, not raw
        // control bytes, in the test log.
        EXPECT_EQ(base::shown(c.text), c.shown) << base::shown(c.text);
        // quoted must be exactly shown's text inside single quotes.
        EXPECT_EQ(base::quoted(c.text), "'" + c.shown + "'");
    }
}

TEST(Quote, EscapedKeepsTheWholeTextAndItsBackslashes) {
    // Unlike shown, escaped keeps all 66 characters before the escapes, with no cut at forty.
    const std::string name = "songs/" + std::string(60, 'x') + "\xe2\x80\xae\n.song";
    EXPECT_EQ(base::escaped(name), "songs/" + std::string(60, 'x') + "\\xE2\\x80\\xAE\\x0A.song");
    // A backslash separates folders on Windows: a name keeps it as it is.
    EXPECT_EQ(base::escaped("C:\\songs\\a.song"), "C:\\songs\\a.song");
}

TEST(FileProblem, NamesTheFileThenTheLine) {
    struct Case {
        std::string got, want;
    };
    // The file name comes first, then the line number if given, then the problem, joined by ": ".
    // The name is escaped as escaped() does, so the 50-character folder is kept whole.
    const Case cases[] = {
        {base::fileProblem("a.song", 12, "unknown note 'H-3'"), "a.song:12: unknown note 'H-3'"},
        {base::fileProblem("a.song", "cannot open: No such file or directory"),
         "a.song: cannot open: No such file or directory"},
        {base::fileProblem("standard output", "cannot write"), "standard output: cannot write"},
        // A name that holds what could disguise the message is escaped, not cut.
        {base::fileProblem("x\ny\xe2\x80\xae.replay", 3, "what"),
         "x\\x0Ay\\xE2\\x80\\xAE.replay:3: what"},
        {base::fileProblem(std::string(50, 'd') + "/f", "what"), std::string(50, 'd') + "/f: what"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

} // namespace

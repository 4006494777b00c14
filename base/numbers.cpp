/*
 * Reads integers and reals from user text against a range and returns either the value or a reason
 * that reads on from the caller's name for it. Text is first matched against a shape
 * (integerShape, realShape), so malformed input gets a specific reason from malformed(). Only then
 * is the value computed: by an overflow-checked digit loop for integers, or by from_chars (strtod
 * where that is missing) for reals. Range checks come last and report through outside(), and
 * realText() prints the bounds those messages quote.
 */
#include "base/numbers.h"

#include "base/quote.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace base {

namespace {

// from_chars for a double, or what strtod says where the C++ library has no
// floating-point from_chars (the browser build's). `text` holds a real's
// digits, checked before: strtod reads them the same way.
std::from_chars_result readReal(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(text.data(), text.data() + text.size(), value);
#else
    // strtod needs a NUL-terminated string, which a string_view does not promise; the end pointer
    // is carried back into `text` by its offset within the copy.
    const std::string copy(text);
    char* end = nullptr;
    // Cleared so that an ERANGE seen afterwards can only come from this strtod call.
    errno = 0;
    const double read = std::strtod(copy.c_str(), &end);
    std::from_chars_result result{text.data() + (end - copy.c_str()), std::errc()};
    // As with from_chars, `value` is left untouched when the result is out of range.
    if (errno == ERANGE) {
        result.ec = std::errc::result_out_of_range;
    } else {
        value = read;
    }
    return result;
#endif
}

bool isSign(char c) {
    return c == '+' || c == '-';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Larger than either base used (10 or 16), so allDigits refuses every other character.
    return 99;
}

bool allDigits(std::string_view s, int base) {
    // Empty digits are refused, so "-", "0x" or "$" on its own is not a number.
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (digitValue(c) >= base) {
            return false;
        }
    }
    return true;
}

// An integer split into its parts: [sign] digits, [sign] 0x digits, [sign] $ digits.
struct IntegerText {
    bool hasSign = false;
    bool negative = false;
    int base = 10;
    std::string_view digits;
};

bool integerShape(std::string_view text, bool hex, IntegerText& out) {
    out = IntegerText{};
    if (!text.empty() && isSign(text[0])) {
        out.hasSign = true;
        out.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The size tests keep a bare "0x" or "$" as the digits, which then fail in base 10.
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        out.base = 16;
        text.remove_prefix(2);
    } else if (hex && text.size() > 1 && text[0] == '$') {
        out.base = 16;
        text.remove_prefix(1);
    }
    out.digits = text;
    return allDigits(text, out.base);
}

// The digits' value, or nothing when it does not fit in 64 bits.
std::optional<std::uint64_t> magnitude(std::string_view digits, int base) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto d = std::uint64_t(digitValue(c));
        // value * base + d fits in 64 bits exactly when value <= (max - d) / base. In base 10 with
        // value 1844674407370955161: d = 5 passes and gives the maximum, while d = 6 gives (max -
        // 6) / 10 = 1844674407370955160, so the loop returns nothing.
        if (value > (kMax - d) / std::uint64_t(base)) {
            return std::nullopt;
        }
        value = value * std::uint64_t(base) + d;
    }
    return value;
}

// digits [. digits] [e [sign] digits], or . digits [...]: what from_chars
// reads whole in its general format, minus the sign, "inf" and "nan".
bool realShape(std::string_view s) {
    // `mantissa` counts digits on both sides of the point, so ".", "e5" and empty text have none
    // and are refused.
    std::size_t i = 0, mantissa = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i, ++mantissa;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i, ++mantissa;
        }
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && isSign(s[i])) {
            ++i;
        }
        // "1e" and "1e+" are refused here; "1e+x" stops at the 'x' and fails the final test.
        if (i == s.size()) {
            return false;
        }
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
    }
    return i == s.size();
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // OR-ing 0x20 folds an ASCII capital into lower case, so `prefix` must be given in lower
        // case: 'N' | 0x20 matches 'n'.
        if ((s[i] | 0x20) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Whether a real that from_chars found out of range is too large (rather
// than too close to zero): the decimal exponent of its leading digit.
bool tooLarge(std::string_view s) {
    // `scale` ends one above the decimal exponent of the leading digit. "123.4" gives 3 (1.234e2),
    // and "0.001" gives -2 (1e-3), because each zero after the point that precedes the first
    // nonzero digit subtracts one. Adding the exponent then places the number: "123.4e306" gives 3
    // + 306 = 309 > 0 (too large), while "0.001e-400" gives -2 - 400 = -402 (too small).
    long long scale = 0;
    bool leading = true, point = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = true;
        } else if (!point) {
            leading = leading && s[i] == '0';
            scale += leading ? 0 : 1;
        } else if (leading) {
            if (s[i] != '0') {
                leading = false;
            } else {
                --scale;
            }
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && isSign(s[i])) {
            negative = s[i++] == '-';
        }
        for (; i < s.size(); ++i) {
            // The exponent stops growing once it reaches 1e9. That is still far beyond any
            // double's exponent and keeps the sum from overflowing however many digits follow.
            if (exponent < 1000000000) {
                exponent = exponent * 10 + (s[i] - '0');
            }
        }
    }
    return scale + (negative ? -exponent : exponent) > 0;
}

// Why `text` is not a number at all.
std::string malformed(std::string_view text, Radix radix, bool whole) {
    // The checks run from most to least specific, so each text gets the first reason that fits it.
    if (text.empty()) {
        return "must be a number, not empty text";
    }
    std::size_t signs = 0;
    while (signs < text.size() && isSign(text[signs])) {
        ++signs;
    }
    if (signs > 1) {
        return "must be a number with at most one sign, not " + quoted(text);
    }
    const std::string_view body = text.substr(signs);
    // Checked after any signs and without regard to case, so "NaN", "-inf" and "+Infinity" all get
    // the finite-number reason.
    if (startsWithNoCase(body, "nan") || startsWithNoCase(body, "inf")) {
        return "must be a finite number, not " + quoted(text);
    }
    IntegerText parts;
    // The text is read again with hexadecimal allowed to tell whether it is hexadecimal, so "0x10"
    // read as decimal is named as such rather than as no number.
    if (radix == Radix::Decimal && integerShape(text, true, parts) && parts.base == 16) {
        return "must be a decimal number, not " + quoted(text);
    }
    // Only where a whole number is wanted: "2.5" is a real, so its reason names the fraction.
    if (whole && realShape(body)) {
        return "must be a whole number, not " + quoted(text);
    }
    return "must be a number, not " + quoted(text);
}

template <class T>
Number<T> refused(std::string reason) {
    Number<T> n;
    n.error = std::move(reason);
    return n;
}

std::string signRefused(const std::string& range, std::string_view text) {
    return "must be " + range + " without a sign, not " + quoted(text);
}

std::string outside(const std::string& range, std::string_view text) {
    return "must be " + range + ", not " + shown(text);
}

} // namespace

Number<std::int64_t> readInteger(std::string_view text, std::int64_t low, std::int64_t high,
                                 Radix radix) {
    // Built once at the start, because several of the refusals below quote it.
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    IntegerText parts;
    // Hexadecimal prefixes are recognised only with Radix::DecimalOrHex; in decimal mode "$10"
    // fails the shape test here.
    if (!integerShape(text, radix == Radix::DecimalOrHex, parts)) {
        return refused<std::int64_t>(malformed(text, radix, true));
    }
    // Any sign, even '+', is refused for a range with no negatives, before the value is looked at:
    // "+5" read as 0..64 reads "must be 0..64 without a sign".
    if (parts.hasSign && low >= 0) {
        return refused<std::int64_t>(signRefused(range, text));
    }
    constexpr std::uint64_t kLargest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    const std::optional<std::uint64_t> m = magnitude(parts.digits, parts.base);
    std::int64_t value = 0;
    bool fits = false;
    // A negative number may reach 2^63, a positive one only 2^63 - 1; "-0" gives 0.
    if (m && parts.negative && *m <= kLargest + 1) {
        // -(2^63) is written as -(2^63 - 1) - 1: negating 2^63 would overflow.
        value = *m == kLargest + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(*m);
        fits = true;
    } else if (m && !parts.negative && *m <= kLargest) {
        value = std::int64_t(*m);
        fits = true;
    }
    // Digits too long for 64 bits leave `fits` false, so "99999999999999999999" gets the same
    // out-of-range reason as any other number outside the bounds.
    if (!fits || value < low || value > high) {
        return refused<std::int64_t>(outside(range, text));
    }
    return {value, {}};
}

Number<double> readReal(std::string_view text, double low, double high, Radix radix) {
    const std::string range = realText(low) + ".." + realText(high);
    // Only one leading sign is taken here; a second one stays in `body` and fails realShape, so
    // "--5" gets the at-most-one-sign reason.
    const bool hasSign = !text.empty() && isSign(text[0]);
    const bool negative = hasSign && text[0] == '-';
    double value = 0;
    IntegerText parts;
    // For a hexadecimal real, integerShape strips the sign itself; the 64-bit magnitude is then
    // converted to double, which rounds values above 2^53.
    if (radix == Radix::DecimalOrHex && integerShape(text, true, parts) && parts.base == 16) {
        const std::optional<std::uint64_t> m = magnitude(parts.digits, 16);
        if (hasSign && low >= 0) {
            return refused<double>(signRefused(range, text));
        }
        if (!m) {
            return refused<double>(outside(range, text));
        }
        value = double(*m);
    } else {
        const std::string_view body = text.substr(hasSign ? 1 : 0);
        // The shape is checked before the sign rule, so a malformed text gets its own reason and
        // not the sign one.
        if (!realShape(body)) {
            return refused<double>(malformed(text, radix, false));
        }
        if (hasSign && low >= 0) {
            return refused<double>(signRefused(range, text));
        }
        // This calls the file's own two-argument readReal, on the text without its sign.
        const auto [end, ec] = readReal(body, value);
        if (ec == std::errc::result_out_of_range) {
            // Too large is refused as outside the range; too small becomes 0, which is then
            // checked like any other value: "1e-400" read as 0..1 gives 0.
            if (tooLarge(body)) {
                return refused<double>(outside(range, text));
            }
            value = 0; // closer to zero than a double holds
        } else if (ec != std::errc() || end != body.data() + body.size()) {
            return refused<double>(malformed(text, radix, false));
        }
    }
    // The sign is applied last, so "-0" yields -0.0, which compares equal to 0 in the range check.
    if (negative) {
        value = -value;
    }
    // Written as a negated test so that a failed comparison, including one involving a NaN,
    // refuses the value.
    if (!(value >= low && value <= high)) {
        return refused<double>(outside(range, text));
    }
    return {value, {}};
}

std::string realText(double value) {
    // Up to 1e15 the fixed format gives plain digits such as "1000000"; beyond that the general
    // format may switch to an exponent to keep the text short.
    const bool large = value > 1e15 || value < -1e15;
#if defined(__cpp_lib_to_chars)
    // The fixed form of the smallest doubles runs past 320 characters, which fits in this buffer.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      large ? std::chars_format::general : std::chars_format::fixed);
    // A failed conversion shows as "?" rather than as an empty bound.
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
#else
    // The fewest digits that read back as the same value, as to_chars gives
    // them: the closest number with that many digits is printf's.
    char buffer[400];
    // The loop tries increasing precision: from 1 to 17 significant digits in %g form, or from 0
    // to 340 fractional digits in %f form. The first text that strtod reads back as the same value
    // is returned.
    for (int digits = large ? 1 : 0; digits <= (large ? 17 : 340); ++digits) {
        std::snprintf(buffer, sizeof buffer, large ? "%.*g" : "%.*f", digits, value);
        if (std::strtod(buffer, nullptr) == value) {
            return buffer;
        }
    }
    return "?";
#endif
}

} // namespace base

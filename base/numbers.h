// Numbers written by the user (in a song source, on a command line), read the
// same way by every tool.
//
// An integer is decimal digits, or (with Radix::DecimalOrHex) hexadecimal
// digits after "0x", "0X" or "$", with one optional sign in front. A real is
// decimal: digits with an optional fraction and exponent ("2", "0.25", ".5",
// "1e3"); with Radix::DecimalOrHex a hexadecimal whole number is a real too.
// A sign is allowed only when the range takes negative numbers (low < 0).
//
// Refused, each with its own reason: empty text, blanks before or after,
// anything after the number, two signs ("--5", "-0x-8"), a sign the range
// does not need, hexadecimal where only decimal is read, a fraction where a
// whole number is read, NaN and infinity, and any number outside [low, high]
// however many digits it has (nothing overflows while reading it).
//
// The reason reads on from the name of what was being read, so a caller
// writes `what + " " + error`:
//
//   "the volume" + " must be 0..64, not 65"
//   "'amp'" + " must be a finite number, not 'nan'"
//
// The text is echoed through base::shown(), so a long or binary word cannot
// make the message long or unprintable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

enum class Radix { Decimal, DecimalOrHex };

template <class T>
struct Number {
    T value{};
    std::string error; // empty when `value` holds the number
    bool ok() const { return error.empty(); }
};

Number<std::int64_t> readInteger(std::string_view text, std::int64_t low, std::int64_t high,
                                 Radix radix = Radix::Decimal);
// `low` and `high` must be finite.
Number<double> readReal(std::string_view text, double low, double high,
                        Radix radix = Radix::Decimal);

// How a message writes a range bound of readReal(): "0.25", "1000000".
std::string realText(double value);

} // namespace base

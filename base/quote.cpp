#include "base/quote.h"

namespace base {

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when
// its first byte does not start one (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a sequence cut short).
std::size_t sequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0; // overlong below U+0800
        }
        if (lead == 0xED) {
            high = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90; // overlong below U+10000
        }
        if (lead == 0xF4) {
            high = 0x8F; // above U+10FFFF
        }
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!continuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

void appendEscaped(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

// The code point of the well-formed sequence of `n` bytes at the start of `s`.
char32_t codePoint(std::string_view s, std::size_t n) {
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(s[i])); };
    char32_t c = byte(0) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < n; ++i) {
        c = (c << 6) | (byte(i) & 0x3F);
    }
    return c;
}

// Characters that print as nothing or move the text around it: the C1
// controls (which some terminals act on), the marks and overrides that turn
// the direction of the text after them, and the line and paragraph
// separators. Shown as they are, they could make a message read otherwise.
bool disguises(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// `text` with what a message must not show as it is escaped; at most
// `limit` characters, then "..." when there was more. The backslash is
// doubled only with `backslash`.
std::string escape(std::string_view text, std::size_t limit, bool backslash) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t characters = 0; i < text.size() && characters < limit; ++characters) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += backslash ? "\\\\" : "\\";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendEscaped(out, c);
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else if (const std::size_t n = sequenceLength(text.substr(i)); n == 0) {
            appendEscaped(out, c);
            ++i;
        } else if (disguises(codePoint(text.substr(i), n))) {
            for (std::size_t k = 0; k < n; ++k) {
                appendEscaped(out, static_cast<unsigned char>(text[i + k]));
            }
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    if (i < text.size()) {
        out += "...";
    }
    return out;
}

} // namespace

std::string shown(std::string_view text) {
    return escape(text, kShownCharacters, true);
}

std::string escaped(std::string_view text) {
    return escape(text, text.size(), false);
}

std::string quoted(std::string_view text) {
    std::string out = "'";
    out += shown(text);
    out += '\'';
    return out;
}

} // namespace base

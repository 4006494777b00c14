/*
 * Builds the trace line by appending at a moving pointer into the caller's buffer and returns the
 * bytes written; nothing here checks the buffer's end, so the caller's kMaxFrameLine bytes must
 * hold the longest line. Fixed keys go through putText, integers through to_chars, floats through
 * putFloat, and the board as one character per byte.
 */
#include "game/frame_line.h"

#include "game/game.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// 24 bytes bound to_chars; an int64 needs at most 20 characters, such as -9223372036854775808, so
// the call writes its digits and ptr marks their end.
char* putInt(char* p, std::int64_t value) {
    return std::to_chars(p, p + 24, value).ptr;
}

char* putFloat(char* p, float value) {
    // The same digits as printf's %.9g of the value widened to double. A C++
    // library without floating-point to_chars (the browser build's) asks
    // printf itself.
#if defined(__cpp_lib_to_chars)
    return std::to_chars(p, p + 32, static_cast<double>(value), std::chars_format::general, 9).ptr;
#else
    return p + std::snprintf(p, 32, "%.9g", static_cast<double>(value));
#endif
}

char* putText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

} // namespace

std::size_t formatFrameLine(std::uint64_t frame, char* out) {
    const FallingPiece& p = game.piece;
    char* c = out;
    c = putText(c, "{\"frame\":");
    // The unsigned frame number goes straight to to_chars; a uint64 needs at most 20 digits.
    c = std::to_chars(c, c + 24, frame).ptr;
    c = putText(c, ",\"playing\":");
    c = putInt(c, game.playing ? 1 : 0);
    c = putText(c, ",\"score\":");
    c = putInt(c, game.score);
    c = putText(c, ",\"speed\":");
    c = putFloat(c, game.speed);
    c = putText(c, ",\"fall\":");
    c = putFloat(c, p.fallAccumulator);
    c = putText(c, ",\"row\":");
    c = putInt(c, p.row);
    c = putText(c, ",\"column\":");
    c = putInt(c, p.column);
    c = putText(c, ",\"rotation\":");
    c = putInt(c, p.rotation);
    c = putText(c, ",\"shape\":");
    c = putInt(c, p.shape);
    c = putText(c, ",\"colour\":");
    c = putInt(c, p.colour);
    c = putText(c, ",\"pending\":");
    c = putInt(c, game.pendingRow);
    c = putText(c, ",\"fastDrop\":");
    c = putInt(c, game.fastDrop ? 1 : 0);
    c = putText(c, ",\"move\":");
    c = putInt(c, game.moveRequest);
    c = putText(c, ",\"rotate\":");
    c = putInt(c, game.rotateRequest);
    c = putText(c, ",\"board\":\"");
    for (std::uint8_t cell : game.board) {
        // A board byte is 0..7; anything else would be a fault, shown as '?'.
        *c++ = cell <= 9 ? static_cast<char>('0' + cell) : '?';
    }
    c = putText(c, "\"}\n");
    // No terminating NUL is written; the count covers the newline.
    return static_cast<std::size_t>(c - out);
}

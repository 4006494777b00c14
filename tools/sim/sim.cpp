#include "tools/sim/sim.h"

#include "game/game.h"
#include "tools/common/cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t vk;
};

constexpr NamedKey kNamedKeys[] = {
    {"left", kVkLeft},  {"right", kVkRight}, {"up", kVkUp},   {"down", kVkDown},
    {"esc", kVkEscape}, {"f1", kVkF1},       {"f12", kVkF12},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits `line` at blanks into at most `max` words; returns the word count, or
// max + 1 when there are more.
int splitWords(std::string_view line, std::string_view* words, int max) {
    int count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        std::size_t end = i;
        while (end < line.size() && !isBlank(line[end])) {
            ++end;
        }
        if (count == max) {
            return max + 1;
        }
        words[count++] = line.substr(i, end - i);
        i = end;
    }
    return count;
}

bool parseDecimal(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseKey(std::string_view text, std::uint8_t& vk) {
    for (const NamedKey& k : kNamedKeys) {
        if (text == k.name) {
            vk = k.vk;
            return true;
        }
    }
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    unsigned value = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec != std::errc() || end != last || value > 0xFF) {
        return false;
    }
    vk = static_cast<std::uint8_t>(value);
    return true;
}

std::string where(const std::string& name, std::uint64_t line) {
    return name + ":" + std::to_string(line) + ": ";
}

char* putInt(char* p, std::int64_t value) {
    return std::to_chars(p, p + 24, value).ptr;
}

char* putFloat(char* p, float value) {
    // The same digits as printf's %.9g of the value widened to double.
    return std::to_chars(p, p + 32, static_cast<double>(value), std::chars_format::general, 9).ptr;
}

char* putText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

} // namespace

bool parseKeyScript(std::istream& in, const std::string& name, std::vector<KeyEvent>& events,
                    std::string& error) {
    std::string line;
    std::uint64_t lineNumber = 0;
    std::uint64_t lastFrame = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string_view words[3];
        const int count = splitWords(line, words, 3);
        if (count == 0 || words[0].front() == '#') {
            continue;
        }
        if (count != 3) {
            error = where(name, lineNumber) + "expected 'FRAME KEY STATE', got '" + line + "'";
            return false;
        }
        KeyEvent event{};
        if (!parseDecimal(words[0], event.frame) || event.frame == 0) {
            error = where(name, lineNumber) + "frame must be a positive integer, got '" +
                    std::string(words[0]) + "'";
            return false;
        }
        if (event.frame < lastFrame) {
            error = where(name, lineNumber) + "frame " + std::to_string(event.frame) +
                    " comes after frame " + std::to_string(lastFrame);
            return false;
        }
        if (!parseKey(words[1], event.vk)) {
            error = where(name, lineNumber) + "unknown key '" + std::string(words[1]) +
                    "' (left, right, up, down, esc, f1, f12 or a code such as 0x25)";
            return false;
        }
        if (words[2] == "down") {
            event.down = true;
        } else if (words[2] == "up") {
            event.down = false;
        } else {
            error = where(name, lineNumber) + "key state must be 'down' or 'up', got '" +
                    std::string(words[2]) + "'";
            return false;
        }
        lastFrame = event.frame;
        events.push_back(event);
    }
    if (in.bad()) {
        error = name + ":" + std::to_string(lineNumber + 1) +
                ": cannot read key file: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool loadKeyScript(const std::string& path, std::vector<KeyEvent>& events, std::string& error) {
    std::string text;
    if (!cli::readFile(path, text, error, kMaxKeyScriptBytes)) {
        return false;
    }
    std::istringstream in(std::move(text));
    return parseKeyScript(in, path, events, error);
}

std::size_t formatFrameLine(std::uint64_t frame, char* out) {
    const FallingPiece& p = game.piece;
    char* c = out;
    c = putText(c, "{\"frame\":");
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
    return static_cast<std::size_t>(c - out);
}

void runSimulation(std::uint32_t seed, std::uint64_t frames, const std::vector<KeyEvent>& events,
                   bool quiet, std::FILE* out) {
    resetProgramState();
    seedRandom(static_cast<std::int32_t>(seed));
    resetGame();

    char line[kMaxFrameLine];
    std::size_t next = 0;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        for (; next < events.size() && events[next].frame == frame; ++next) {
            KeyState[events[next].vk] = events[next].down ? 1 : 0;
        }
        gameFrame();
        if (out && (!quiet || frame == frames)) {
            std::fwrite(line, 1, formatFrameLine(frame, line), out);
        }
    }
}

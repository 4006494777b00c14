#include "tools/sim/sim.h"

#include "game/game.h"
#include "game/session.h"
#include "tools/common/cli.h"
#include "tools/common/numbers.h"
#include "tools/common/quote.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

// A key by name, or a virtual-key code in hexadecimal (0x25 or $25); false
// with `problem` set otherwise. Codes are read as hexadecimal only, the way
// they are listed, so "25" is refused rather than taken for 0x19.
bool parseKey(std::string_view text, std::uint8_t& vk, std::string& problem) {
    if (const std::optional<std::uint8_t> named = keyFromName(text)) {
        vk = *named;
        return true;
    }
    const char first = text.front();
    if (first >= '0' && first <= '9' && !(text.starts_with("0x") || text.starts_with("0X"))) {
        problem = "key code must be hexadecimal, such as 0x25, not " + cli::quoted(text);
        return false;
    }
    // Anything else that starts like a number is read as one, so the message
    // says what is wrong with it.
    if ((first >= '0' && first <= '9') || first == '$' || first == '+' || first == '-') {
        const cli::Number<std::int64_t> n =
            cli::readInteger(text, 0, 0xFF, cli::Radix::DecimalOrHex);
        if (!n.ok()) {
            problem = "key code " + n.error;
            return false;
        }
        vk = static_cast<std::uint8_t>(n.value);
        return true;
    }
    problem = "unknown key " + cli::quoted(text) +
              " (left, right, up, down, esc, f1, f12 or a code such as 0x25)";
    return false;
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
        const Words split = splitWords(line);
        const std::string_view* words = split.word;
        if (split.count == 0 || words[0].front() == '#') {
            continue;
        }
        if (split.count != 3) {
            error =
                where(name, lineNumber) + "expected 'FRAME KEY STATE', got " + cli::quoted(line);
            return false;
        }
        KeyEvent event{};
        const cli::Number<std::int64_t> frame =
            cli::readInteger(words[0], 1, std::int64_t(kMaxFrames));
        if (!frame.ok()) {
            error = where(name, lineNumber) + "frame " + frame.error;
            return false;
        }
        event.frame = std::uint64_t(frame.value);
        if (event.frame < lastFrame) {
            error = where(name, lineNumber) + "frame " + std::to_string(event.frame) +
                    " comes after frame " + std::to_string(lastFrame);
            return false;
        }
        std::string problem;
        if (!parseKey(words[1], event.vk, problem)) {
            error = where(name, lineNumber) + problem;
            return false;
        }
        if (words[2] == "down") {
            event.down = true;
        } else if (words[2] == "up") {
            event.down = false;
        } else {
            error = where(name, lineNumber) + "key state must be 'down' or 'up', got " +
                    cli::quoted(words[2]);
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
    GameSession session;
    session.start(seed);

    char line[kMaxFrameLine];
    std::size_t next = 0;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        next = applyKeyEvents(events, next, frame);
        session.step();
        if (out && (!quiet || frame == frames)) {
            std::fwrite(line, 1, formatFrameLine(frame, line), out);
        }
    }
}

bool loadReplay(const std::string& path, Replay& replay, std::string& error) {
    std::string text;
    if (!cli::readFile(path, text, error, kMaxReplayBytes)) {
        return false;
    }
    return readReplay(text, path, replay, error);
}

bool verifyReplay(const Replay& replay, bool quiet, std::FILE* out, std::string& difference) {
    runSimulation(replay.seed, replay.end.frame, replay.events, quiet, out);
    difference = endDifference(replay.end, currentEnd(replay.end.frame));
    return difference.empty();
}

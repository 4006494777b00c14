#include "game/replay_format.h"

#include <cstdio>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The file's text in a message: quoted, at most 40 characters, and every
// byte that could upset a terminal (controls, non-ASCII, the backslash)
// written as \xHH, so a binary or huge line stays one short printable line.
std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == kShown) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A key by name, or a virtual-key code in hexadecimal after 0x, 0X or $.
// Codes are hexadecimal only, as the key script reads them, so "25" is
// refused rather than taken for 0x19.
bool parseKey(std::string_view text, std::uint8_t& vk, std::string& problem) {
    if (const std::optional<std::uint8_t> named = keyFromName(text)) {
        vk = *named;
        return true;
    }
    std::string_view digits;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        digits = text.substr(2);
    } else if (text.starts_with("$")) {
        digits = text.substr(1);
    } else if (text.front() >= '0' && text.front() <= '9') {
        problem = "key code must be hexadecimal, such as 0x25, not " + quoted(text);
        return false;
    } else {
        problem = "unknown key " + quoted(text) +
                  " (left, right, up, down, esc, f1, f12 or a code such as 0x25)";
        return false;
    }
    unsigned value = 0;
    for (char c : digits) {
        const int digit = hexValue(c);
        value = digit < 0 ? 0x100 : value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFF) {
            break;
        }
    }
    if (digits.empty() || value > 0xFF) {
        problem = "key code must be 0x00..0xff, not " + quoted(text);
        return false;
    }
    vk = static_cast<std::uint8_t>(value);
    return true;
}

// Hands out the text's lines one by one, without their newlines, and counts
// them.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (at_ >= text_.size()) {
            return false;
        }
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        ++number_;
        return true;
    }
    std::uint64_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint64_t number_ = 0;
};

// What the reader is given, read and tells: one replay being read.
class ReplayReader {
  public:
    ReplayReader(std::string_view text, const std::string& name, Replay& replay, std::string& error)
        : lines_(text), name_(name), replay_(replay), error_(error) {}

    bool read() {
        replay_ = Replay{};
        std::string_view line;
        if (!lines_.next(line)) {
            return fail(1, "empty file: a replay starts with '# derivar replay 1'");
        }
        if (!readHeader(line) || !readSeed()) {
            return false;
        }
        while (lines_.next(line)) {
            const Words words = splitWords(line);
            if (words.count == 0) {
                continue;
            }
            if (words.word[0].front() != '#') {
                if (!readKeyLine(line, words)) {
                    return false;
                }
                continue;
            }
            const std::string_view keyword =
                words.word[0].size() > 1 ? words.word[0].substr(1)
                                         : (words.count > 1 ? words.word[1] : std::string_view{});
            if (keyword == "end") {
                return readEndLine(line, words) && nothingAfterTheEnd();
            }
            if (keyword == "seed" || keyword == "derivar") {
                return fail(lines_.number(),
                            "the header comes once, on lines 1 and 2, not " + quoted(line));
            }
            // Any other comment is the writer's or the reader's note.
        }
        return fail(lines_.number() + 1, "no end line: the recording was cut short");
    }

  private:
    bool fail(std::uint64_t line, const std::string& what) {
        error_ = name_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool readHeader(std::string_view line) {
        const Words words = splitWords(line);
        if (words.count != 4 || words.word[0] != "#" || words.word[1] != "derivar" ||
            words.word[2] != "replay") {
            return fail(1, "not a replay: the first line must be '# derivar replay 1', not " +
                               quoted(line));
        }
        const std::optional<std::uint64_t> version = readDecimal(words.word[3], UINT64_MAX);
        if (!version || *version == 0) {
            return fail(1, "unknown replay format version " + quoted(words.word[3]) +
                               " (this program reads version 1)");
        }
        if (*version > kReplayFormatVersion) {
            return fail(1, "replay format version " + std::to_string(*version) +
                               " is newer than this program reads (version 1)");
        }
        return true;
    }

    bool readSeed() {
        std::string_view line;
        if (!lines_.next(line)) {
            return fail(2, "no seed line: the recording was cut short");
        }
        const Words words = splitWords(line);
        if (words.count != 3 || words.word[0] != "#" || words.word[1] != "seed") {
            return fail(2, "expected '# seed N', got " + quoted(line));
        }
        const std::optional<std::uint64_t> seed = readDecimal(words.word[2], UINT32_MAX);
        if (!seed) {
            return fail(2, "seed must be 0..4294967295, not " + quoted(words.word[2]));
        }
        replay_.seed = static_cast<std::uint32_t>(*seed);
        return true;
    }

    bool readKeyLine(std::string_view line, const Words& words) {
        const std::uint64_t at = lines_.number();
        if (words.count != 3) {
            return fail(at, "expected 'FRAME KEY STATE', got " + quoted(line));
        }
        KeyEvent event{};
        const std::optional<std::uint64_t> frame = readDecimal(words.word[0], kMaxKeyFrame);
        if (!frame || *frame == 0) {
            return fail(at, "frame must be 1.." + std::to_string(kMaxKeyFrame) + ", not " +
                                quoted(words.word[0]));
        }
        event.frame = *frame;
        if (event.frame < lastFrame_) {
            return fail(at, "frame " + std::to_string(event.frame) + " comes after frame " +
                                std::to_string(lastFrame_));
        }
        std::string problem;
        if (!parseKey(words.word[1], event.vk, problem)) {
            return fail(at, problem);
        }
        if (words.word[2] == "down" || words.word[2] == "up") {
            event.down = words.word[2] == "down";
        } else {
            return fail(at, "key state must be 'down' or 'up', got " + quoted(words.word[2]));
        }
        lastFrame_ = event.frame;
        lastFrameLine_ = at;
        replay_.events.push_back(event);
        return true;
    }

    bool readEndLine(std::string_view line, const Words& words) {
        const std::uint64_t at = lines_.number();
        replay_.endLine = at;
        if (words.count != 8 || words.word[0] != "#" || words.word[2] != "frame" ||
            words.word[4] != "score" || words.word[6] != "board") {
            return fail(at, "expected '# end frame N score S board CELLS', got " + quoted(line));
        }
        ReplayEnd& end = replay_.end;
        const std::optional<std::uint64_t> frame = readDecimal(words.word[3], kMaxKeyFrame - 1);
        if (!frame) {
            return fail(at, "end frame must be 0.." + std::to_string(kMaxKeyFrame - 1) + ", not " +
                                quoted(words.word[3]));
        }
        end.frame = *frame;
        const std::optional<std::uint64_t> score = readDecimal(words.word[5], INT32_MAX);
        if (!score) {
            return fail(at, "end score must be 0.." + std::to_string(INT32_MAX) + ", not " +
                                quoted(words.word[5]));
        }
        end.score = static_cast<std::int32_t>(*score);
        const std::string_view cells = words.word[7];
        if (cells.size() != end.board.size()) {
            return fail(at, "end board must be " + std::to_string(end.board.size()) +
                                " digits 0-7, not " + std::to_string(cells.size()) + " characters");
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] < '0' || cells[i] > '7') {
                return fail(at, "end board cell " + std::to_string(i) +
                                    " must be a digit 0-7, not " + quoted(cells.substr(i, 1)));
            }
            end.board[i] = static_cast<std::uint8_t>(cells[i] - '0');
        }
        // Keys handled after the last frame carry the next frame's number.
        if (lastFrame_ > end.frame + 1) {
            return fail(at, "end frame " + std::to_string(end.frame) +
                                " comes before the key change at frame " +
                                std::to_string(lastFrame_) + " on line " +
                                std::to_string(lastFrameLine_));
        }
        return true;
    }

    bool nothingAfterTheEnd() {
        std::string_view line;
        while (lines_.next(line)) {
            if (splitWords(line).count != 0) {
                return fail(lines_.number(),
                            "nothing may follow the end line, got " + quoted(line));
            }
        }
        return true;
    }

    LineReader lines_;
    const std::string& name_;
    Replay& replay_;
    std::string& error_;
    std::uint64_t lastFrame_ = 0;
    std::uint64_t lastFrameLine_ = 0;
};

} // namespace

Words splitWords(std::string_view line) {
    Words words;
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
        if (words.count < Words::kMaxWords) {
            words.word[words.count] = line.substr(i, end - i);
        }
        ++words.count;
        i = end;
    }
    return words;
}

std::optional<std::uint8_t> keyFromName(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) {
            return key.vk;
        }
    }
    return std::nullopt;
}

std::string replayHeader(std::uint32_t seed) {
    return "# derivar replay " + std::to_string(kReplayFormatVersion) + "\n# seed " +
           std::to_string(seed) + "\n";
}

std::string keyLine(const KeyEvent& event) {
    std::string line = std::to_string(event.frame) + " ";
    std::string_view name;
    for (const NamedKey& key : kNamedKeys) {
        if (key.vk == event.vk) {
            name = key.name;
        }
    }
    if (name.empty()) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", event.vk);
        line += code;
    } else {
        line += name;
    }
    return line + (event.down ? " down\n" : " up\n");
}

std::string endLine(const ReplayEnd& end) {
    std::string line = "# end frame " + std::to_string(end.frame) + " score " +
                       std::to_string(end.score) + " board ";
    for (std::uint8_t cell : end.board) {
        // A board byte is 0..7; anything else would be a fault, written so
        // that reading the line back refuses it.
        line += cell <= 9 ? static_cast<char>('0' + cell) : '?';
    }
    return line + "\n";
}

bool readReplay(std::string_view text, const std::string& name, Replay& replay,
                std::string& error) {
    return ReplayReader(text, name, replay, error).read();
}

std::size_t applyKeyEvents(const std::vector<KeyEvent>& events, std::size_t next,
                           std::uint64_t frame) {
    for (; next < events.size() && events[next].frame <= frame; ++next) {
        KeyState[events[next].vk] = events[next].down ? 1 : 0;
    }
    return next;
}

ReplayEnd currentEnd(std::uint64_t frame) {
    return {frame, game.score, game.board};
}

std::string endDifference(const ReplayEnd& recorded, const ReplayEnd& replayed) {
    if (replayed.frame != recorded.frame) {
        return "frame is " + std::to_string(replayed.frame) + ", the recording says " +
               std::to_string(recorded.frame);
    }
    if (replayed.score != recorded.score) {
        return "score is " + std::to_string(replayed.score) + ", the recording says " +
               std::to_string(recorded.score);
    }
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const int i = boardIndex(column, row);
            if (replayed.board[i] != recorded.board[i]) {
                return "the cell at column " + std::to_string(column) + ", row " +
                       std::to_string(row) + " is " + std::to_string(replayed.board[i]) +
                       ", the recording says " + std::to_string(recorded.board[i]);
            }
        }
    }
    return {};
}

std::optional<std::uint64_t> readDecimal(std::string_view text, std::uint64_t max) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (digit > max || value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

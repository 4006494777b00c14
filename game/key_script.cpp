/*
 * Reads and writes key scripts of 'FRAME KEY STATE' lines. readKeyScript walks lines with
 * LineReader, skips blank lines and those whose first word starts with '#', and hands each split
 * line to readKeyLine; the first bad line stops reading with a message naming the file and line
 * number. keyLine writes an event back in the same form, and applyKeyEvents replays events into
 * KeyState as frames are reached.
 */
#include "game/key_script.h"

#include "base/message.h"
#include "base/numbers.h"
#include "base/quote.h"

#include <cstdio>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A key by name, or a virtual-key code in hexadecimal (0x25 or $25); false
// with `problem` set otherwise. Codes are read as hexadecimal only, the way
// they are listed, so "25" is refused rather than taken for 0x19.
bool readKey(std::string_view text, std::uint8_t& vk, std::string& problem) {
    if (const std::optional<std::uint8_t> named = keyFromName(text)) {
        vk = *named;
        return true;
    }
    const char first = text.front();
    // '25' stops here; '0x25' goes on to readInteger.
    if (first >= '0' && first <= '9' && !(text.starts_with("0x") || text.starts_with("0X"))) {
        problem = "key code must be hexadecimal, such as 0x25, not " + base::quoted(text);
        return false;
    }
    // Anything else that starts like a number is read as one, so the message
    // says what is wrong with it.
    if ((first >= '0' && first <= '9') || first == '$' || first == '+' || first == '-') {
        const base::Number<std::int64_t> n =
            base::readInteger(text, 0, 0xFF, base::Radix::DecimalOrHex);
        if (!n.ok()) {
            problem = "key code " + n.error;
            return false;
        }
        vk = static_cast<std::uint8_t>(n.value);
        return true;
    }
    problem = "unknown key " + base::quoted(text) +
              " (left, right, up, down, esc, f1, f12 or a code such as 0x25)";
    return false;
}

} // namespace

std::optional<std::uint8_t> keyFromName(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) {
            return key.vk;
        }
    }
    return std::nullopt;
}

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
        // Words past kMaxWords are counted but not stored, so readKeyLine still sees the true
        // count and refuses the line.
        if (words.count < Words::kMaxWords) {
            words.word[words.count] = line.substr(i, end - i);
        }
        ++words.count;
        i = end;
    }
    return words;
}

// A leading UTF-8 byte order mark is dropped so the first line's first word is read without it.
LineReader::LineReader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) {
        text_.remove_prefix(3);
    }
}

bool LineReader::next(std::string_view& line) {
    if (at_ >= text_.size()) {
        return false;
    }
    // Lines end at '\n'; a '\r' before it stays and splitWords treats it as blank. Text ending in
    // '\n' gives no empty last line, and number_ counts every line returned, blank or comment, for
    // messages.
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
        end = text_.size();
    }
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    ++number_;
    return true;
}

std::string keyLine(const KeyEvent& event) {
    std::string line = std::to_string(event.frame) + " ";
    std::string_view name;
    // A code with no name becomes 0x and two lowercase hex digits, the hexadecimal form readKey
    // asks for: {120, 0x41, true} gives '120 0x41 down'.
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

bool readKeyLine(std::string_view line, const Words& words, std::uint64_t lastFrame,
                 KeyEvent& event, std::string& problem) {
    if (words.count != 3) {
        problem = "expected 'FRAME KEY STATE', got " + base::quoted(line);
        return false;
    }
    const base::Number<std::int64_t> frame =
        base::readInteger(words.word[0], 1, std::int64_t(kMaxKeyFrame));
    if (!frame.ok()) {
        problem = "frame " + frame.error;
        return false;
    }
    event.frame = std::uint64_t(frame.value);
    // Equal frames pass, so several keys can change in one frame; only going back is refused.
    if (event.frame < lastFrame) {
        problem = "frame " + std::to_string(event.frame) + " comes after frame " +
                  std::to_string(lastFrame);
        return false;
    }
    if (!readKey(words.word[1], event.vk, problem)) {
        return false;
    }
    if (words.word[2] != "down" && words.word[2] != "up") {
        problem = "key state must be 'down' or 'up', got " + base::quoted(words.word[2]);
        return false;
    }
    event.down = words.word[2] == "down";
    return true;
}

bool readKeyScript(std::string_view text, const std::string& name, std::vector<KeyEvent>& events,
                   std::string& error) {
    LineReader lines(text);
    std::string_view line;
    std::uint64_t lastFrame = 0;
    while (lines.next(line)) {
        const Words words = splitWords(line);
        if (words.count == 0 || words.word[0].front() == '#') {
            continue;
        }
        KeyEvent event{};
        std::string problem;
        if (!readKeyLine(line, words, lastFrame, event, problem)) {
            error = base::fileProblem(name, lines.number(), problem);
            return false;
        }
        lastFrame = event.frame;
        events.push_back(event);
    }
    return true;
}

std::size_t applyKeyEvents(const std::vector<KeyEvent>& events, std::size_t next,
                           std::uint64_t frame) {
    // Events up to and including `frame` are applied in script order, so a later event for the
    // same key wins; the returned index is where the next frame starts.
    for (; next < events.size() && events[next].frame <= frame; ++next) {
        KeyState[events[next].vk] = events[next].down ? 1 : 0;
    }
    return next;
}

/*
 * Reads, writes and applies the user's settings file. readSettings trims each line, skips blank
 * and '#' lines, splits at the first '=' and hands key and value to readLine, which sets the start
 * mode or the music or passes a key list to readKeys. Each line that fails becomes one entry in
 * `problems` and changes nothing, while the other lines still apply. formatSettings goes the other
 * way, one line per setting and action, naming keys through keyName. loadSettings and saveSettings
 * wrap these around settingsPath, and applySettings lays the result under the command-line
 * options.
 */
#include "app/settings.h"
#include "app/shell.h"

#include "base/file.h"
#include "base/message.h"
#include "base/numbers.h"
#include "base/output.h"
#include "base/quote.h"
#include "game/game.h"
#include "game/key_script.h"
#include "platform/user_folders.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// The game actions a settings line may give more keys, and the game key
// each stands for.
struct Action {
    const char* name;
    std::uint8_t vk;
};
// The order here is also the order in which formatSettings writes the action lines; `vk` is the
// game key that every listed key is mapped to.
constexpr Action kActions[] = {
    {"left", kVkLeft}, {"right", kVkRight}, {"turn", kVkUp}, {"drop", kVkDown},
    {"start", kVkF1},  {"end", kVkEscape},  {"pause", kVkP},
};

// Keys by name, beside letters, digits and codes.
struct KeyName {
    const char* name;
    std::uint8_t vk;
};
// Searched both ways: keyCode matches a lowered name, and keyName takes the first entry with a
// given code and capitalises only its first letter ("pageup" becomes "Pageup"). "end" and "left"
// here name keys, which is separate from the actions of the same names.
constexpr KeyName kKeyNames[] = {
    {"backspace", 0x08}, {"tab", 0x09},  {"return", 0x0D}, {"space", 0x20},  {"pageup", 0x21},
    {"pagedown", 0x22},  {"end", 0x23},  {"home", 0x24},   {"left", 0x25},   {"up", 0x26},
    {"right", 0x27},     {"down", 0x28}, {"insert", 0x2D}, {"delete", 0x2E}, {"f1", 0x70},
    {"f2", 0x71},        {"f3", 0x72},   {"f4", 0x73},     {"f5", 0x74},     {"f6", 0x75},
    {"f7", 0x76},        {"f8", 0x77},   {"f9", 0x78},     {"f10", 0x79},
};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative
        // values, which would be undefined.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    // '\r' counts as blank, so a line from a file with CRLF endings loses its trailing carriage
    // return.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A key's code from its name; nothing for a name no key has. F12 (quit),
// F11 (full screen) and Escape are left out on purpose: they keep their own
// meaning.
std::optional<std::uint8_t> keyCode(std::string_view name) {
    const std::string key = lowered(name);
    // A single letter or digit maps to its uppercase ASCII code, for example "a" to 0x41 and "7"
    // to 0x37.
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
        return static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    for (const KeyName& k : kKeyNames) {
        if (key == k.name) {
            return k.vk;
        }
    }
    // Only text that starts with "0x" is read as a code, so "65" is an unknown key rather than
    // 'A'. The range 1 to 0xFF fits the map's 256 entries and leaves out 0, which in the map means
    // "no mapping".
    if (key.starts_with("0x")) {
        const base::Number<std::int64_t> n =
            base::readInteger(key, 1, 0xFF, base::Radix::DecimalOrHex);
        if (n.ok() && n.value != 0x7B && n.value != 0x7A && n.value != 0x1B) {
            return static_cast<std::uint8_t>(n.value);
        }
    }
    return std::nullopt;
}

// The name formatSettings() writes for a key.
std::string keyName(std::uint8_t vk) {
    // Letters and digits are written as themselves, the form keyCode reads first.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        return std::string(1, static_cast<char>(vk));
    }
    for (const KeyName& k : kKeyNames) {
        if (k.vk == vk) {
            std::string name = k.name;
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            return name;
        }
    }
    // Any other key is written as a two-digit hex code, for example 0xBA as "0xBA". The buffer
    // holds those four characters and the terminating null.
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", vk);
    return code;
}

// One "KEY, KEY" list for `action`, into `map`. False with `problem` set when
// any key is unknown or already stands for another action; then nothing of
// the line is taken.
bool readKeys(std::string_view list, const Action& action, Settings& settings,
              std::string& problem) {
    // The work is done on a copy, so an unknown word later in the list leaves settings.keyMap
    // exactly as it was.
    std::array<std::uint8_t, 256> map = settings.keyMap;
    while (true) {
        // With no comma left, find gives npos and substr takes the rest. A trailing or doubled
        // comma gives an empty word, which keyCode rejects as an unknown key.
        const std::size_t comma = list.find(',');
        const std::string_view word = trimmed(list.substr(0, comma));
        const std::optional<std::uint8_t> vk = keyCode(word);
        if (!vk) {
            problem = "unknown key " + base::quoted(word) +
                      " (a letter, a digit, Space, Return, an arrow, F1 to F10, or a code "
                      "such as 0x41)";
            return false;
        }
        // A key already mapped to this same action is accepted again. One mapped by an earlier
        // line to another action is refused, so "left = A" followed by "right = A" makes the
        // second line a problem.
        if (map[*vk] != 0 && map[*vk] != action.vk) {
            problem = base::quoted(word) + " stands for another action already";
            return false;
        }
        map[*vk] = action.vk;
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    settings.keyMap = map;
    return true;
}

// One "key = value" line into `settings`; false with `problem` set.
bool readLine(std::string_view key, std::string_view value, Settings& settings,
              std::string& problem) {
    // Only the comparisons use the lowered text. Problem messages quote `key` and `value` as
    // written.
    const std::string name = lowered(key);
    const std::string word = lowered(value);
    if (name == "fullscreen") {
        if (word == "ask" || word == "yes" || word == "no") {
            // Each accepted line overwrites the field, so the last valid fullscreen or music line
            // in the file wins.
            settings.start = word == "ask"   ? StartMode::Ask
                             : word == "yes" ? StartMode::Fullscreen
                                             : StartMode::Windowed;
            return true;
        }
        problem = "fullscreen must be ask, yes or no, not " + base::quoted(value);
        return false;
    }
    if (name == "music") {
        if (word == "on" || word == "off") {
            settings.music = word == "on";
            return true;
        }
        problem = "music must be on or off, not " + base::quoted(value);
        return false;
    }
    for (const Action& action : kActions) {
        if (name == action.name) {
            // The value is passed in its original case because keyCode lowers each word itself.
            return readKeys(value, action, settings, problem);
        }
    }
    problem = "unknown setting " + base::quoted(key) +
              " (fullscreen, music, left, right, turn, drop, start, end or pause)";
    return false;
}

} // namespace

Settings readSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& problems) {
    Settings settings;
    LineReader lines(text); // skips a byte-order mark, as some editors write

    for (std::string_view raw; lines.next(raw);) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The split is at the first '=', so a key cannot contain '='.
        const std::size_t equals = line.find('=');
        std::string problem;
        if (equals == std::string_view::npos) {
            problem = "expected 'key = value', got " + base::quoted(line);
        } else {
            // A '#' after the value starts a comment: no key is named '#'.
            const std::string_view key = trimmed(line.substr(0, equals));
            std::string_view value = line.substr(equals + 1);
            // The value is cut at its first '#' (npos keeps all of it), so '#' can never be given
            // as a key.
            value = trimmed(value.substr(0, value.find('#')));
            if (value.empty()) {
                problem = base::quoted(key) + " has no value";
            } else if (readLine(key, value, settings, problem)) {
                continue;
            }
        }
        // The problem is reported with LineReader's current line number, and this line changes
        // nothing in `settings`.
        problems.push_back(base::fileProblem(name, lines.number(), problem));
    }
    return settings;
}

std::string formatSettings(const Settings& settings) {
    std::string text = "# DERIVAR's settings, written by derivar --save-settings.\n"
                       "# The command line overrides them; 'man derivar' describes them.\n";
    // An unset start mode is written as "ask" and unset music as "on", so every written file has
    // both lines.
    const StartMode start = settings.start.value_or(StartMode::Ask);
    text += std::string("fullscreen = ") +
            (start == StartMode::Ask          ? "ask"
             : start == StartMode::Fullscreen ? "yes"
                                              : "no") +
            "\n";
    text += std::string("music = ") + (settings.music.value_or(true) ? "on" : "off") + "\n";
    for (const Action& action : kActions) {
        std::string keys;
        // Keys are listed in ascending code order. An action with no keys mapped to it gets no
        // line at all.
        for (int vk = 0; vk < 256; ++vk) {
            if (settings.keyMap[vk] == action.vk) {
                keys += (keys.empty() ? "" : ", ") + keyName(static_cast<std::uint8_t>(vk));
            }
        }
        if (!keys.empty()) {
            text += std::string(action.name) + " = " + keys + "\n";
        }
    }
    return text;
}

void applySettings(const Settings& settings, GameOptions& options) {
    // The file's start mode applies only when the command line left the question at Ask.
    if (options.start == StartMode::Ask && settings.start) {
        options.start = *settings.start;
    }
    // Only an explicit "off" changes the option, and the file never turns music on, so --no-music
    // stays in force.
    if (settings.music == false) {
        options.music = false;
    }
    // The whole map is replaced, so it ends up exactly as the file gave it.
    options.keyMap = settings.keyMap;
}

std::string settingsPath() {
    const std::string folder = platform::settingsFolder();
    return folder.empty() ? std::string()
                          : (std::filesystem::path(folder) / kSettingsFileName).string();
}

Settings loadSettings(std::FILE* err) {
    const std::string path = settingsPath();
    std::error_code ec;
    // No settings folder, no file, or an error while checking for one all give the default
    // settings without a message.
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        return {};
    }
    std::string text;
    std::string error;
    // Far more than any settings file needs; a bound all the same.
    if (!base::readFile(path, text, error, std::size_t(1) << 16)) {
        std::fprintf(err, "derivar: %s; the game starts without its settings\n", error.c_str());
        return {};
    }
    std::vector<std::string> problems;
    Settings settings = readSettings(text, path, problems);
    for (const std::string& problem : problems) {
        std::fprintf(err, "derivar: %s (line left out)\n", problem.c_str());
    }
    return settings;
}

int saveSettings(const GameOptions& options, std::FILE* out, std::FILE* err) {
    const std::string path = settingsPath();
    if (path.empty()) {
        std::fprintf(err, "derivar: no settings folder: the system names no home folder\n");
        return 1;
    }
    std::error_code ec;
    // An error here is ignored; if the folder could not be made, output.open fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Settings settings;
    settings.start = options.start;
    settings.music = options.music;
    settings.keyMap = options.keyMap;
    const std::string text = formatSettings(settings);
    base::Output output;
    std::string error;
    if (!output.open(path, error)) {
        std::fprintf(err, "derivar: %s\n", error.c_str());
        return 1;
    }
    output.write(text.data(), text.size());
    // Only commit makes the file final. When it fails, the reason is printed and the status is 1.
    if (!output.commit(error)) {
        std::fprintf(err, "derivar: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(out, "derivar: settings saved to %s\n", path.c_str());
    return 0;
}

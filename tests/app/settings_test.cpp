// The settings file: what each line sets, what a bad line does, how the
// command line and the file meet, and the file written and read back.
#include "app/settings.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::EventKind;

// One line of settings text and what it must leave behind. An unset optional means the line must
// not touch that setting, and keys lists every key-map entry the line creates.
struct LineCase {
    const char* text = "";
    std::optional<StartMode> start = {};
    std::optional<bool> music = {};
    std::vector<std::pair<int, int>> keys = {}; // key, the game key it stands for
};

// Each case is read as a whole file by itself, so it must raise no problem and leave every setting
// it does not name unset. The cases show that names and values ignore case, spaces around '=' are
// trimmed, a trailing '#' comment and a '\r' are dropped, and a leading UTF-8 byte order mark is
// skipped. A line that starts with '#' sets nothing. Letters are stored as capitals ('d' becomes
// 'D'), and a comma list binds every key in it to the same game key.
TEST(Settings, EachLineSetsItsSetting) {
    // clang-format off
    const LineCase cases[] = {
        {.text = "fullscreen = ask", .start = StartMode::Ask},
        {.text = "fullscreen=yes", .start = StartMode::Fullscreen},
        {.text = "  FullScreen =   No  ", .start = StartMode::Windowed},
        {.text = "music = off", .music = false},
        {.text = "music = off   # quiet", .music = false},
        {.text = "music = ON\r", .music = true},
        {.text = "left = A", .keys = {{'A', kVkLeft}}},
        {.text = "right = d", .keys = {{'D', kVkRight}}},
        {.text = "turn = W, 8", .keys = {{'W', kVkUp}, {'8', kVkUp}}},
        {.text = "drop = S,Space", .keys = {{'S', kVkDown}, {0x20, kVkDown}}},
        {.text = "start = Return", .keys = {{0x0D, kVkF1}}},
        {.text = "end = Backspace", .keys = {{0x08, kVkEscape}}},
        {.text = "pause = F10, 0x91", .keys = {{0x79, 0x50}, {0x91, 0x50}}},
        {.text = "# left = A"},
        {.text = "\xEF\xBB\xBFmusic = off", .music = false},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        // Puts the line's text on any failure, so the failing case can be found inside the loop.
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        const Settings s = readSettings(c.text, "derivar.conf", problems);
        // The streamed message is only evaluated when the expectation fails, so front() is only
        // reached when there is at least one problem.
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.music, c.music);
        // Zero marks an unbound key. For "turn = W, 8" only expected['W'] and expected['8'] become
        // kVkUp, so any extra binding the reader makes fails the comparison of all 256 entries.
        std::array<std::uint8_t, 256> expected{};
        for (auto [key, game] : c.keys) {
            expected[key] = static_cast<std::uint8_t>(game);
        }
        EXPECT_EQ(s.keyMap, expected);
    }
}

TEST(Settings, ABadLineIsNamedAndLeftOutAndTheRestHolds) {
    const std::string text = "music = off\n"
                             "fullscreen = maybe\n"
                             "\n"
                             "speed = 3\n"
                             "left A\n"
                             "right = # none\n"
                             "drop = S, Shift\n"
                             "turn = Esc\n"
                             "end = 0x7B\n"
                             "left = A\n"
                             "right = a\n"
                             "fullscreen = yes\n"
                             "pause = F11\n"
                             "pause = 0x7a\n";
    std::vector<std::string> problems;
    const Settings s = readSettings(text, "conf", problems);
    const std::vector<std::string> expected = {
        "conf:2: fullscreen must be ask, yes or no, not 'maybe'",
        "conf:4: unknown setting 'speed' (fullscreen, music, left, right, turn, drop, start, end "
        "or pause)",
        "conf:5: expected 'key = value', got 'left A'",
        "conf:6: 'right' has no value",
        "conf:7: unknown key 'Shift' (a letter, a digit, Space, Return, an arrow, F1 to F10, or a "
        "code such as 0x41)",
        "conf:8: unknown key 'Esc' (a letter, a digit, Space, Return, an arrow, F1 to F10, or a "
        "code such as 0x41)",
        "conf:9: unknown key '0x7B' (a letter, a digit, Space, Return, an arrow, F1 to F10, or a "
        "code such as 0x41)",
        "conf:11: 'a' stands for another action already",
        "conf:13: unknown key 'F11' (a letter, a digit, Space, Return, an arrow, F1 to F10, or a "
        "code such as 0x41)",
        "conf:14: unknown key '0x7a' (a letter, a digit, Space, Return, an arrow, F1 to F10, or a "
        "code such as 0x41)",
    };
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(s.music, false);
    EXPECT_EQ(s.start, StartMode::Fullscreen);
    EXPECT_EQ(s.keyMap['A'], kVkLeft);
    EXPECT_EQ(s.keyMap['S'], 0) << "a line with a bad key is left out whole";
}

// The written text must read back with no problems and give an identical 256-entry map. That
// includes two keys bound to one game key (space and 'S' to kVkDown) and a bare code, 0x91, that
// has no key name.
TEST(Settings, WhatIsWrittenReadsBackTheSame) {
    Settings s;
    s.start = StartMode::Windowed;
    s.music = false;
    s.keyMap['A'] = kVkLeft;
    s.keyMap['D'] = kVkRight;
    s.keyMap[0x20] = kVkDown;
    s.keyMap['S'] = kVkDown;
    s.keyMap[0x91] = 0x50;
    std::vector<std::string> problems;
    const Settings back = readSettings(formatSettings(s), "conf", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(back.start, s.start);
    EXPECT_EQ(back.music, s.music);
    EXPECT_EQ(back.keyMap, s.keyMap);
}

// commandLine and noMusic are what the command line gave. file and fileMusic are what the settings
// file gave, unset when its line is absent. start and music are what options must hold after
// applySettings.
struct ApplyCase {
    const char* name;
    StartMode commandLine;
    bool noMusic;
    std::optional<StartMode> file;
    std::optional<bool> fileMusic;
    StartMode start;
    bool music;
};

// The rows show a file value taking effect only where the command line kept its default (Ask,
// music on). A Fullscreen from the command line beats a Windowed from the file, and --no-music
// beats "music = on".
TEST(Settings, TheCommandLineOverridesTheFile) {
    // clang-format off
    const ApplyCase cases[] = {
        {"nothing anywhere", StartMode::Ask, false, {}, {}, StartMode::Ask, true},
        {"file answers", StartMode::Ask, false, StartMode::Windowed, false, StartMode::Windowed, false},
        {"command line answers", StartMode::Fullscreen, false, StartMode::Windowed, {}, StartMode::Fullscreen, true},
        {"--no-music over music on", StartMode::Ask, true, {}, true, StartMode::Ask, false},
    };
    // clang-format on
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options;
        options.start = c.commandLine;
        // noMusic stands for --no-music, so music starts on unless that flag was given.
        options.music = !c.noMusic;
        Settings s;
        s.start = c.file;
        s.music = c.fileMusic;
        s.keyMap['A'] = kVkLeft;
        applySettings(s, options);
        EXPECT_EQ(options.start, c.start);
        EXPECT_EQ(options.music, c.music);
        // The key map reaches options whatever the command line held.
        EXPECT_EQ(options.keyMap['A'], kVkLeft);
    }
}

// Each test gets its own folder in the temp directory, named after the test, so tests never read
// each other's settings.
class SettingsFileTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("derivar-settings-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears whatever an earlier run left, so every test starts with no settings file.
        std::filesystem::remove_all(folder);
        // A folder that does not exist yet: saving makes it.
        fake().settingsFolder = (folder / "derivar").string();
    }
    // Removes the folder along with the subfolder that saving created.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Rewinds and reads everything written so far without truncating. A later call therefore
    // returns the earlier output too, which is why the last check uses find.
    static std::string captured(std::FILE* file) {
        std::rewind(file);
        std::string text;
        // fgetc returns an int so that EOF cannot be mistaken for a 0xFF byte. The cast happens
        // only after that check.
        for (int c; (c = std::fgetc(file)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    std::filesystem::path folder;
};

// The order matters. The first load finds no file; saving then creates the folder, writes the
// file, prints where it went and returns 0; the next load returns what was saved. Music is never
// set here and still comes back on.
TEST_F(SettingsFileTest, SavedSettingsAreLoadedAtTheNextStart) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(loadSettings(err).start, std::nullopt) << "no file yet: nothing set, nothing said";
    GameOptions options;
    options.start = StartMode::Windowed;
    options.keyMap['A'] = kVkLeft;
    // If saving fails, whatever it wrote to err is shown with the assertion.
    ASSERT_EQ(saveSettings(options, out, err), 0) << captured(err);
    EXPECT_EQ(captured(out), "derivar: settings saved to " + settingsPath() + "\n");

    const Settings loaded = loadSettings(err);
    EXPECT_EQ(loaded.start, StartMode::Windowed);
    EXPECT_EQ(loaded.music, true);
    EXPECT_EQ(loaded.keyMap['A'], kVkLeft);
    EXPECT_EQ(captured(err), "");

    std::ofstream(settingsPath(), std::ios::app) << "music = loud\n";
    EXPECT_EQ(loadSettings(err).start, StartMode::Windowed);
    EXPECT_NE(captured(err).find(":6: music must be on or off, not 'loud' (line left out)"),
              std::string::npos)
        << captured(err);
    std::fclose(out);
    std::fclose(err);
}

TEST_F(SettingsFileTest, AnUnreadableFileIsNamedAndTheGameStartsWithout) {
    // Opening the settings path now fails with the system's "Is a directory" text, which
    // loadSettings passes on before saying the game starts without settings.
    std::filesystem::create_directories(settingsPath()); // a folder in the file's place
    std::FILE* err = std::tmpfile();
    const Settings loaded = loadSettings(err);
    EXPECT_EQ(loaded.start, std::nullopt);
    EXPECT_NE(captured(err).find("Is a directory; the game starts without its settings"),
              std::string::npos)
        << captured(err);
    std::FILE* out = std::tmpfile();
    // saveSettings returns 1 and leaves the directory in place.
    EXPECT_EQ(saveSettings(GameOptions{}, out, err), 1) << "a folder is never written over";
    std::fclose(out);
    std::fclose(err);
}

// A key down on 'A' sets KeyState for the game key it is bound to, kVkLeft, and leaves
// KeyState['A'] at zero. The key up clears kVkLeft again.
TEST_F(SettingsFileTest, ABoundKeyActsAsTheGameKeyItStandsFor) {
    shell.window = reinterpret_cast<platform::Window*>(0x100);
    shell.keyMap['A'] = kVkLeft;
    handleEvent({EventKind::KeyDown, 'A', 0});
    EXPECT_EQ(KeyState[kVkLeft], 1);
    EXPECT_EQ(KeyState['A'], 0);
    // A frame passes while the key is held, and the release afterwards must still clear kVkLeft.
    handleEvent({EventKind::Timer, kFrameTimerId, 0});
    handleEvent({EventKind::KeyUp, 'A', 0});
    EXPECT_EQ(KeyState[kVkLeft], 0);
}

} // namespace

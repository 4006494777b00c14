// The settings the game remembers between runs, in the user's settings
// folder (platform/user_folders.h) as derivar.conf: plain "key = value"
// lines, '#' starting a comment (a whole line, or the end of one).
//
//   fullscreen = ask | yes | no     the start question, or its answer
//   music = on | off
//   left = A                        more keys for a game action, beside the
//   drop = S, Space                 arrows, F1, Esc and P, which always work
//
// Actions: left, right, turn, drop, start, end, pause. A key is a letter, a
// digit, Space, Return, Tab, Backspace, Insert, Delete, Home, End, PageUp,
// PageDown, Left, Right, Up, Down, F1 to F10, or a virtual-key code such as
// 0x41. Names are read without regard to case.
//
// The command line overrides the file. The game writes the file only when
// asked (derivar --save-settings). Main thread only.
#pragma once

#include "app/options.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Settings {
    std::optional<StartMode> start;
    std::optional<bool> music;
    // Entry k is the game key that key k stands for, 0 where it stands for
    // itself.
    std::array<std::uint8_t, 256> keyMap{};
};

// The settings file's name in the settings folder.
inline constexpr const char* kSettingsFileName = "derivar.conf";

// Reads the text of a settings file. Every line that cannot be taken is
// left out and described in `problems` as "NAME:LINE: what"; the rest holds.
Settings readSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& problems);
// The text of a settings file that reads back as `settings`.
std::string formatSettings(const Settings& settings);

// `options` as the command line gave them, with the settings filling in
// what it left open: the start question and the music (--no-music always
// wins), and the keys.
void applySettings(const Settings& settings, GameOptions& options);

// The path of the user's settings file, or empty when the system names no
// settings folder.
std::string settingsPath();
// Reads the user's settings file, if there is one. A file that cannot be
// read, and every line that cannot be taken, is named on `err` and left
// out: the game still starts.
Settings loadSettings(std::FILE* err);
// Writes `options` (the start question, the music and the keys) as the
// user's settings file, whole or not at all, making its folder first. Says
// where on `out`, or what failed on `err`; returns the exit status.
int saveSettings(const GameOptions& options, std::FILE* out, std::FILE* err);

// The game's command line. With no arguments the game asks the full-screen
// question and plays its music, as it always has; the options skip the
// question or the music, fix the random seed, or record or play back a
// session.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// How the start question is settled.
enum class StartMode {
    Ask,        // show the question
    Windowed,   // as if answered "No"
    Fullscreen, // as if answered "Yes" (a refused mode still asks the fallback question)
};

struct GameOptions {
    StartMode start = StartMode::Ask;
    bool music = true; // false: no song is loaded and no audio device is opened
    // The random draws' seed; without one the game takes the clock.
    std::optional<std::uint32_t> seed;
    std::string recordPath; // non-empty: record the session to this file
    std::string replayPath; // non-empty: play back the replay in this file
    // Entry k is the game key that key k stands for (0: itself); from the
    // settings file (app/settings.h).
    std::array<std::uint8_t, 256> keyMap{};
    // Write the start question's answer, the music and the keys as the
    // user's settings instead of playing.
    bool saveSettings = false;
    // Print the table of best scores instead of playing.
    bool printScores = false;
};

// What parsing decided: play, or end at once with `exitCode` (help or
// version printed: 0; a bad command line: 2).
struct ParsedOptions {
    GameOptions options;
    bool run = true;
    int exitCode = 0;
};

// Reads argv. Help and version go to `out`, a bad argument to `err` as one
// line naming it and a hint to --help.
ParsedOptions parseGameOptions(int argc, char** argv, std::FILE* out, std::FILE* err);

// The game's command line. With no arguments the game asks the full-screen
// question and plays its music, as it always has; the options only skip the
// question or the music.
#pragma once

#include <cstdio>

// How the start question is settled.
enum class StartMode {
    Ask,        // show the question
    Windowed,   // as if answered "No"
    Fullscreen, // as if answered "Yes" (a refused mode still asks the fallback question)
};

struct GameOptions {
    StartMode start = StartMode::Ask;
    bool music = true; // false: no song is loaded and no audio device is opened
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

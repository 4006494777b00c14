// The application shell: the start question, the window and its rendering
// context, the window handler with its frame timer and key state, and the
// orderly quit. Everything here runs on the main thread.
#pragma once

#include "app/options.h"
#include "game/session.h"
#include "platform/events.h"
#include "platform/video.h"

#include <array>
#include <bitset>

// The window's caption.
inline constexpr const char* kWindowTitle = "DERIVAR";

// The frame timer: first tick after 16 ms, then stopped and started again at
// 15 ms on every tick.
inline constexpr int kFrameTimerId = 1;
inline constexpr int kFirstTickMs = 16;
inline constexpr int kTickMs = 15;

// The keys that pause and resume a game in play: P and Pause.
inline constexpr int kVkPause = 0x13;
inline constexpr int kVkP = 0x50;

// The keys that switch between full screen and a window while the game
// runs: F11, and Return while Alt is held.
inline constexpr int kVkF11 = 0x7A;
inline constexpr int kVkReturn = 0x0D;

class ReplayRecorder;
class ReplayPlayer;
class SessionLog;
class ScoreKeeper;

struct ShellState {
    platform::Window* window = nullptr; // with its GL context
    int width = 0; // requested at creation; the projection's aspect comes from these
    int height = 0;
    int colourBits = 32;    // of the full-screen mode
    bool fullscreen = true; // cleared by "No" at start or by falling back to a window
    bool active = true;     // frames are drawn only while set (not minimised)
    // Set when the player turned down the window the game offered in place
    // of the full screen: the start ends there, and that is no failure.
    bool startDeclined = false;
    // The game the frame timer moves on, one step per drawn frame; runGame()
    // starts it once the window is up.
    GameSession session;
    // A paused game is not stepped: its frames are drawn, unchanged, with a
    // notice. Set by P, Pause or losing the keyboard focus while a game is
    // in play; cleared by P or Pause.
    bool paused = false;
    // The frame timer draws every frame it steps. A host that steps several
    // frames per display frame and shows only the last (the browser) clears
    // it and draws once per display frame itself.
    bool drawEachFrame = true;
    // Keys held down now; those pressed since the last game frame; and those
    // of them released again before any frame saw them down, whose release
    // waits for the frame after, so that a quick tap is never lost.
    std::bitset<256> held;
    // Entry k is the game key that key k stands for (0: itself), from the
    // settings; applied to every key event before anything else sees it.
    std::array<std::uint8_t, 256> keyMap{};
    std::bitset<256> downUnseen;
    std::bitset<256> upWaiting;
    // Who holds each key as it arrives, before the settings map it: the
    // keyboard, and how many controllers. A game key goes up only when the
    // last key that stands for it is let go.
    std::bitset<256> keyboardHolds;
    std::array<std::uint8_t, 256> padHolds{};
    // Keys whose press switched the full screen: their release is the
    // shell's too, and their auto-repeat switches nothing.
    std::bitset<256> switchKeys;
    // The session being recorded or played back (app/replay.h), owned by
    // runGame(); null when there is none.
    ReplayRecorder* recorder = nullptr;
    ReplayPlayer* replay = nullptr;
    // The session kept in memory and the table of best scores its games
    // enter when they end (app/scores.h), owned by runGame(); null while a
    // replay is watched.
    SessionLog* log = nullptr;
    ScoreKeeper* scores = nullptr;
};

extern ShellState shell;

// Back to the state at program start. For tests.
void resetShellState();

// Makes the window, its context and the scene. On failure the user has been
// told in a message box and on stderr, whatever was made is released, and
// false returns; false with startDeclined set when the player chose to close
// rather than play in a window.
bool createWindow(const char* title, int width, int height, int bits, bool fullscreen);
// Releases what createWindow() made, in reverse order; safe with any subset.
// Each release that fails is reported in a box and the rest still runs.
void killWindow();

// The window handler: one event from the message loop.
void handleEvent(const platform::Event& event);

// The program: the replay to play back or the file to record to, start
// question, window, priority, music, message loop, quit. Returns the process
// exit status.
int runGame(const GameOptions& options = {});

// runGame() in two halves around the loop, for a host that runs the loop
// itself and hands the shell its events (the browser, app/web_main.cpp).
// beginGame() does everything before the loop and returns kGameRunning, or
// the exit status when the game did not start; endGame() takes the quit
// code and does everything after the loop, returning the exit status.
inline constexpr int kGameRunning = -1;
int beginGame(const GameOptions& options);
int endGame(int code);

// A game session: the game's one way forward, as the music has its
// sequencer's chunk. The window's frame timer, the simulator, replay
// playback and the tests all start the game and move it on through a
// session; drawing what a frame showed is a separate call
// (drawFramePicture(), game/frame_drawer.h).
//
// The keys are the game's KeyState (game/game.h): whoever drives the session
// keeps it up to date with the key changes before each step, and the rules
// read it, clearing the arrow entries they use, once per step.
//
// There is one game (the globals of game.h), so one session drives it at a
// time. Window thread only in the program.
#pragma once

#include "game/game.h"

#include <cstdint>

class GameSession {
  public:
    // Puts the game, the keys and the random draws back to how the program
    // starts, seeds the random draws with `seed` and resets the game: the
    // attract screen over an empty well, with the first piece drawn.
    void start(std::uint32_t seed);

    // One frame: the rules read KeyState, advance the game by one step and
    // leave what the frame shows in picture().
    void step();

    std::uint32_t seed() const { return seed_; }
    // Frames stepped since start().
    std::uint64_t frames() const { return frames_; }
    // What the last step showed (an empty well before the first).
    const FramePicture& picture() const { return picture_; }
    const GameState& state() const { return game; }

  private:
    std::uint32_t seed_ = 0;
    std::uint64_t frames_ = 0;
    FramePicture picture_{};
};

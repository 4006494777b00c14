// Recording a session (derivar --record) and playing one back (--replay).
//
// Both are fed by the window handler (app/message_handler.cpp): the recorder
// by every key change it applies to KeyState and every frame it draws, the
// player before every frame it draws. The file's format is game/
// replay_format.h. A frame here is one drawFrame() call, so a key change
// handled between frames k and k + 1 is stamped k + 1: the frame that first
// reads it. While the window is minimised no frame is drawn and changes wait
// for the next one, in the game and in its recording alike.
//
// Main thread only, like the rest of the shell.
#pragma once

#include "game/replay_format.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ReplayRecorder {
  public:
    ReplayRecorder() = default;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;
    // Closes the file as it stands, without an end line.
    ~ReplayRecorder();

    // Creates the file at `path`, or empties it. False with `error` =
    // "PATH: cannot record: reason" when that fails.
    bool open(const std::string& path, std::string& error);
    // Writes the header once the scene has seeded the game with `seed`.
    void begin(std::uint32_t seed);
    // A key change the handler applied to KeyState: appended to the file's
    // buffer, stamped with the frame that will read it first.
    void keyChanged(int vk, bool down);
    // After every frame drawn. Nothing is written; when that frame ended a
    // game, what is buffered goes to the file, so a crash loses at most the
    // game in play. (Should the display go away, the process ends through
    // exit(), which writes the buffer out too.)
    void frameDrawn();
    // At quit: appends the end line with the game's state now and closes
    // the file. False with `error` = "PATH: cannot write the recording:
    // reason" when anything written since open() failed to reach it.
    bool finish(std::string& error);
    // Where the recorded session ended, for one line on stderr at quit.
    std::string summary() const;

  private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::string path_;
    std::uint64_t frames_ = 0;
    bool wasPlaying_ = false;
    int errno_ = 0; // the first failed flush
    ReplayEnd end_; // what the end line says
};

class ReplayPlayer {
  public:
    // Reads the whole replay at `path` (at most kMaxReplayBytes). False with
    // `error` = "PATH: cannot read: reason" or "PATH:LINE: what" when it
    // cannot be read or is not a complete replay.
    bool load(const std::string& path, std::string& error);

    std::uint32_t seed() const { return replay_.seed; }
    // True from load() until the replay ends or is stopped: the recorded keys
    // drive the game and the keyboard is ignored (F12 and Escape aside, as the
    // handler decides).
    bool running() const { return state_ == State::Running; }

    // Before each frame while running: puts the recorded key changes for
    // that frame into KeyState and returns true. Once the recording's last
    // frame has been drawn it returns false instead: the replay has ended
    // and no frame is to be drawn for it.
    bool beforeFrame();
    // Ends the replay before its end (Escape): KeyState is cleared, so no
    // recorded key stays held, and the keyboard is the player's again.
    void stop();

    // How the replay went, for one line on stderr at quit: where it ended
    // and whether that is the state recorded.
    std::string summary() const;
    // True when the replay ran to the recording's end and the game is not in
    // the state the recording ended in (a replay stopped early is not).
    bool endedUnlikeTheRecording() const;

  private:
    enum class State { Empty, Running, Ended, Stopped };

    Replay replay_;
    State state_ = State::Empty;
    std::size_t next_ = 0;     // first key change not yet applied
    std::uint64_t frames_ = 0; // frames drawn for the replay
    ReplayEnd reached_;        // the state where it ended or was stopped
};

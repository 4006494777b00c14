/*
 * Writes and reads replays. ReplayRecorder opens its file before the window, writes the header at
 * begin, one line per key change stamped with the frame that will act on it, and an end line at
 * finish; write errors are not reported as they happen, the first is kept in errno_ and finish
 * returns it. ReplayPlayer reads a whole replay, then each beforeFrame counts one frame and
 * applies that frame's key events until the recorded end frame; stop hands the keyboard back.
 */
#include "app/replay.h"

#include "base/file.h"
#include "base/message.h"

#include <cerrno>
#include <cstring>

namespace {

// The recorder's output buffer: key lines collect here between games, so the
// frame loop never waits on the disk.
constexpr std::size_t kRecordBuffer = std::size_t(64) << 10;

std::string reason(int error) {
    return std::strerror(error);
}

std::string frameAndScore(const ReplayEnd& end) {
    return "frame " + std::to_string(end.frame) + ", score " + std::to_string(end.score);
}

} // namespace

// Only reached for a recording never finished: finish sets file_ to null, so the file is not
// closed twice.
ReplayRecorder::~ReplayRecorder() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// On failure file_ stays null, and begin, keyChanged and finish then do nothing.
bool ReplayRecorder::open(const std::string& path, std::string& error) {
    // Binary: a replay has the same bytes, "\n" line ends, on every system.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = base::fileProblem(path, "cannot record: " + reason(errno));
        return false;
    }
    path_ = path;
    buffer_ = std::make_unique<char[]>(kRecordBuffer);
    // setvbuf must come before any output; the destructor's fclose runs before the member buffer_
    // is freed.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kRecordBuffer);
    return true;
}

void ReplayRecorder::begin(std::uint32_t seed) {
    if (file_ == nullptr) {
        return;
    }
    std::fputs(replayHeader(seed).c_str(), file_);
    // On disk at once: a recording cut short still says whose game it is.
    if (std::fflush(file_) != 0 && errno_ == 0) {
        errno_ = errno;
    }
}

void ReplayRecorder::keyChanged(int vk, bool down) {
    if (file_ == nullptr) {
        return;
    }
    // After 10 frames drawn, a key press is stamped 11; the player, at 10 frames, raises its count
    // to 11 in beforeFrame and applies it before that frame's step.
    const KeyEvent event{frames_ + 1, static_cast<std::uint8_t>(vk), down};
    std::fputs(keyLine(event).c_str(), file_);
}

void ReplayRecorder::frameDrawn() {
    ++frames_;
    const bool playing = game.playing;
    // Key lines reach the disk only when a game ends (playing goes from true to false), between
    // games, besides begin and finish.
    if (file_ != nullptr && wasPlaying_ && !playing && std::fflush(file_) != 0 && errno_ == 0) {
        errno_ = errno;
    }
    wasPlaying_ = playing;
}

bool ReplayRecorder::finish(std::string& error) {
    if (file_ == nullptr) {
        return true;
    }
    end_ = currentEnd(frames_);
    std::fputs(endLine(end_).c_str(), file_);
    if (std::fflush(file_) != 0 && errno_ == 0) {
        errno_ = errno;
    }
    // An earlier fputs may have failed without its errno being kept; EIO is used because that
    // errno is no longer known.
    if (std::ferror(file_) != 0 && errno_ == 0) {
        errno_ = EIO;
    }
    if (std::fclose(file_) != 0 && errno_ == 0) {
        errno_ = errno;
    }
    file_ = nullptr;
    if (errno_ != 0) {
        error = base::fileProblem(path_, "cannot write the recording: " + reason(errno_));
        return false;
    }
    return true;
}

std::string ReplayRecorder::summary() const {
    return "recording ended at " + frameAndScore(end_);
}

bool ReplayPlayer::load(const std::string& path, std::string& error) {
    std::string text;
    if (!base::readFile(path, text, error, kMaxReplayBytes) ||
        !readReplay(text, path, replay_, error)) {
        // A failed load leaves Empty: beforeFrame then drives nothing and summary returns an empty
        // string.
        state_ = State::Empty;
        return false;
    }
    state_ = State::Running;
    next_ = 0;
    frames_ = 0;
    return true;
}

bool ReplayPlayer::beforeFrame() {
    if (state_ != State::Running) {
        return true;
    }
    // With an end frame of 500, calls 1 to 500 play frames 1 to 500; the next call records where
    // play reached and returns false, and onFrameTick quits.
    if (frames_ >= replay_.end.frame) {
        reached_ = currentEnd(frames_);
        state_ = State::Ended;
        return false;
    }
    ++frames_;
    next_ = applyKeyEvents(replay_.events, next_, frames_);
    return true;
}

void ReplayPlayer::stop() {
    if (state_ != State::Running) {
        return;
    }
    reached_ = currentEnd(frames_);
    state_ = State::Stopped;
    // Keys the replay held down are cleared so none stays pressed once the player takes over.
    KeyState.fill(0);
}

bool ReplayPlayer::endedUnlikeTheRecording() const {
    // A replay stopped by Escape or cut short by quitting is never counted as unlike its
    // recording.
    return state_ == State::Ended && !endDifference(replay_.end, reached_).empty();
}

std::string ReplayPlayer::summary() const {
    switch (state_) {
    case State::Empty:
        return {};
    case State::Ended: {
        const std::string difference = endDifference(replay_.end, reached_);
        return "replay ended at " + frameAndScore(reached_) +
               (difference.empty() ? ", as recorded" : ", unlike the recording: " + difference);
    }
    case State::Running:
    case State::Stopped:
        break;
    }
    // Stopped by Escape, or the program quit before the recording's end.
    const ReplayEnd at = state_ == State::Stopped ? reached_ : currentEnd(frames_);
    return "replay stopped at " + frameAndScore(at) + " (the recording ends at frame " +
           std::to_string(replay_.end.frame) + ")";
}

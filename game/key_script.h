// Key scripts: the keys a session pressed and released, frame by frame, as
// text. derivar-sim --keys reads one; the key lines of a replay
// (replay_format.h) are the same lines, read by the same code.
//
//   # F1 starts a game on frame 31, then the piece moves left
//   31 f1 down
//   33 f1 up
//   40 0x25 down
//
// One "FRAME KEY STATE" per line: FRAME is the number of the frame that first
// reads the change (frames count from 1 and never decrease), KEY a name
// (left, right, up, down, esc, f1, f12) or a virtual-key code in hexadecimal
// (0x25 or $25), STATE down or up. Words are split at blanks (spaces, tabs, a
// carriage return). A line whose first word starts with '#' is a comment;
// blank lines are skipped. Several changes stamped with one frame are applied
// in file order before that frame.
//
// Plain C++: no platform, no I/O.
#pragma once

#include "game/game.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One key change, applied to KeyState before the game session's step of
// frame `frame`.
struct KeyEvent {
    std::uint64_t frame; // 1-based
    std::uint8_t vk;     // virtual-key code
    bool down;
};

// The largest frame a key change may carry: about 173 days of play at one
// frame per 15 ms.
inline constexpr std::uint64_t kMaxKeyFrame = 1'000'000'000;

// The largest key script read: 8 MiB is about half a million lines, a key
// change on every frame for two hours of play at one frame per 15 ms.
inline constexpr std::size_t kMaxKeyScriptBytes = std::size_t(8) << 20;

// The keys that have names in key lines; every other code is written in
// hexadecimal.
struct NamedKey {
    std::string_view name;
    std::uint8_t vk;
};
inline constexpr NamedKey kNamedKeys[] = {
    {"left", kVkLeft},  {"right", kVkRight}, {"up", kVkUp},   {"down", kVkDown},
    {"esc", kVkEscape}, {"f1", kVkF1},       {"f12", kVkF12},
};
// The code of a named key, or nothing.
std::optional<std::uint8_t> keyFromName(std::string_view name);

// The words of a key-script or replay line, split at blanks. At most
// kMaxWords are kept; `count` goes on counting past that, so "too many
// words" is still seen.
struct Words {
    static constexpr int kMaxWords = 8;
    std::string_view word[kMaxWords];
    int count = 0;
};
Words splitWords(std::string_view line);

// Hands out a text's lines one by one, without their newlines, and counts
// them from 1. A UTF-8 byte-order mark that some editors put at the start of
// a file is skipped, as the song compiler skips it.
class LineReader {
  public:
    explicit LineReader(std::string_view text);

    bool next(std::string_view& line);
    std::uint64_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint64_t number_ = 0;
};

// One key line as the recorder writes it: "40 left down\n", "41 0x41 up\n".
std::string keyLine(const KeyEvent& event);

// Reads the key line `line` (split into `words`; neither blank nor a
// comment) into `event`. `lastFrame` is the frame of the line before (0 for
// none). False with `problem` saying what is wrong, such as "frame 5 comes
// after frame 9" or "unknown key 'space' (...)".
bool readKeyLine(std::string_view line, const Words& words, std::uint64_t lastFrame,
                 KeyEvent& event, std::string& problem);

// Reads a whole key script into `events`. `name` (the file's) starts every
// message: on a bad line returns false with `error` = "name:LINE: what"
// (base::fileProblem).
bool readKeyScript(std::string_view text, const std::string& name, std::vector<KeyEvent>& events,
                   std::string& error);

// Applies the key changes stamped with `frame` to KeyState, in order,
// starting at events[next] (events before it are taken as applied); returns
// the index of the first change left for a later frame.
std::size_t applyKeyEvents(const std::vector<KeyEvent>& events, std::size_t next,
                           std::uint64_t frame);

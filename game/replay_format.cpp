#include "game/replay_format.h"

#include "base/message.h"
#include "base/numbers.h"
#include "base/quote.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using base::quoted;

// A whole number of decimal digits only (no sign, no blanks, leading zeros
// allowed) that is at most `max`; nothing for anything else.
std::optional<std::uint64_t> readDecimal(std::string_view text, std::int64_t max) {
    // Digits only is what the comment above asks; the range 0..max and every other refusal come
    // from base::readInteger, and any result it does not mark ok becomes nothing.
    const base::Number<std::int64_t> n = base::readInteger(text, 0, max);
    if (!n.ok()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(n.value);
}

// What the reader is given, read and tells: one replay being read.
class ReplayReader {
  public:
    ReplayReader(std::string_view text, const std::string& name, Replay& replay, std::string& error)
        : lines_(text), name_(name), replay_(replay), error_(error) {}

    bool read() {
        // Cleared first, so no seed, events or end from an earlier replay survive into this one,
        // even when reading fails.
        replay_ = Replay{};
        std::string_view line;
        if (!lines_.next(line)) {
            return fail(1, "empty file: a replay starts with '# derivar replay 1'");
        }
        if (!readHeader(line) || !readSeed()) {
            return false;
        }
        // After the two header lines each line is either blank, a key line, a comment or the end
        // line; the loop returns as soon as it meets the end line.
        while (lines_.next(line)) {
            const Words words = splitWords(line);
            if (words.count == 0) {
                continue;
            }
            if (words.word[0].front() != '#') {
                if (!addKeyLine(line, words)) {
                    return false;
                }
                continue;
            }
            // Both "#end" and "# end" are recognised here, so a one-word keyword gets the end
            // line's own message; readEndLine then requires the lone "#" word and refuses "#end
            // frame ...".
            const std::string_view keyword =
                words.word[0].size() > 1 ? words.word[0].substr(1)
                                         : (words.count > 1 ? words.word[1] : std::string_view{});
            if (keyword == "end") {
                return readEndLine(line, words) && nothingAfterTheEnd();
            }
            // A second header anywhere in the body is an error rather than a comment, so a replay
            // pasted onto another one is refused.
            if (keyword == "seed" || keyword == "derivar") {
                return fail(lines_.number(),
                            "the header comes once, on lines 1 and 2, not " + quoted(line));
            }
            // Any other comment is the writer's or the reader's note.
        }
        return fail(lines_.number() + 1, "no end line: the recording was cut short");
    }

  private:
    // Always returns false, so each check can report and leave in one statement: return fail(...).
    bool fail(std::uint64_t line, const std::string& what) {
        error_ = base::fileProblem(name_, line, what);
        return false;
    }

    bool readHeader(std::string_view line) {
        const Words words = splitWords(line);
        // Exactly four words: "# derivar replay 1 extra" and "#derivar replay 1" are both refused.
        if (words.count != 4 || words.word[0] != "#" || words.word[1] != "derivar" ||
            words.word[2] != "replay") {
            return fail(1, "not a replay: the first line must be '# derivar replay 1', not " +
                               quoted(line));
        }
        const std::optional<std::uint64_t> version =
            readDecimal(words.word[3], std::numeric_limits<std::int64_t>::max());
        if (!version || *version == 0) {
            return fail(1, "unknown replay format version " + quoted(words.word[3]) +
                               " (this program reads version 1)");
        }
        // A later version such as "# derivar replay 2" is named as newer instead of unknown, so
        // the message says why it cannot be read.
        if (*version > kReplayFormatVersion) {
            return fail(1, "replay format version " + std::to_string(*version) +
                               " is newer than this program reads (version 1)");
        }
        return true;
    }

    bool readSeed() {
        std::string_view line;
        if (!lines_.next(line)) {
            return fail(2, "no seed line: the recording was cut short");
        }
        const Words words = splitWords(line);
        if (words.count != 3 || words.word[0] != "#" || words.word[1] != "seed") {
            return fail(2, "expected '# seed N', got " + quoted(line));
        }
        // The seed range is the full uint32 range, so the narrowing cast below cannot lose bits.
        const std::optional<std::uint64_t> seed = readDecimal(words.word[2], UINT32_MAX);
        if (!seed) {
            return fail(2, "seed must be 0..4294967295, not " + quoted(words.word[2]));
        }
        replay_.seed = static_cast<std::uint32_t>(*seed);
        return true;
    }

    // Key lines share the key-script parser; lastFrame_ carries the previous frame into it, so it
    // can refuse a frame that goes back.
    bool addKeyLine(std::string_view line, const Words& words) {
        KeyEvent event{};
        std::string problem;
        if (!::readKeyLine(line, words, lastFrame_, event, problem)) {
            return fail(lines_.number(), problem);
        }
        lastFrame_ = event.frame;
        lastFrameLine_ = lines_.number();
        replay_.events.push_back(event);
        return true;
    }

    bool readEndLine(std::string_view line, const Words& words) {
        const std::uint64_t at = lines_.number();
        // Stored before any check, so the line number is set even when the end line is refused.
        replay_.endLine = at;
        if (words.count != 8 || words.word[0] != "#" || words.word[2] != "frame" ||
            words.word[4] != "score" || words.word[6] != "board") {
            return fail(at, "expected '# end frame N score S board CELLS', got " + quoted(line));
        }
        ReplayEnd& end = replay_.end;
        // Capped one below kMaxKeyFrame so that keys stamped with end.frame + 1 still fit under
        // the key-frame limit.
        const std::optional<std::uint64_t> frame =
            readDecimal(words.word[3], std::int64_t(kMaxKeyFrame - 1));
        if (!frame) {
            return fail(at, "end frame must be 0.." + std::to_string(kMaxKeyFrame - 1) + ", not " +
                                quoted(words.word[3]));
        }
        end.frame = *frame;
        const std::optional<std::uint64_t> score = readDecimal(words.word[5], INT32_MAX);
        if (!score) {
            return fail(at, "end score must be 0.." + std::to_string(INT32_MAX) + ", not " +
                                quoted(words.word[5]));
        }
        end.score = static_cast<std::int32_t>(*score);
        const std::string_view cells = words.word[7];
        // The board word must have exactly one character per board byte, with no separators.
        if (cells.size() != end.board.size()) {
            return fail(at, "end board must be " + std::to_string(end.board.size()) +
                                " digits 0-7, not " + std::to_string(cells.size()) + " characters");
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] < '0' || cells[i] > '7') {
                return fail(at, "end board cell " + std::to_string(i) +
                                    " must be a digit 0-7, not " + quoted(cells.substr(i, 1)));
            }
            end.board[i] = static_cast<std::uint8_t>(cells[i] - '0');
        }
        // Keys handled after the last frame carry the next frame's number.
        if (lastFrame_ > end.frame + 1) {
            // With end frame 4123, a key stamped 4124 is accepted and one stamped 4125 is refused;
            // end.frame + 1 cannot overflow because of the cap above.
            return fail(at, "end frame " + std::to_string(end.frame) +
                                " comes before the key change at frame " +
                                std::to_string(lastFrame_) + " on line " +
                                std::to_string(lastFrameLine_));
        }
        return true;
    }

    // Only lines with no words may follow; a comment after the end line is refused as well.
    bool nothingAfterTheEnd() {
        std::string_view line;
        while (lines_.next(line)) {
            if (splitWords(line).count != 0) {
                return fail(lines_.number(),
                            "nothing may follow the end line, got " + quoted(line));
            }
        }
        return true;
    }

    LineReader lines_;
    // These references point into readReplay's arguments; the reader is built and used within that
    // one call, so they outlive it.
    const std::string& name_;
    Replay& replay_;
    std::string& error_;
    // 0 until the first key line, which lets that line carry any frame from 1 up.
    std::uint64_t lastFrame_ = 0;
    std::uint64_t lastFrameLine_ = 0;
};

} // namespace

std::string replayHeader(std::uint32_t seed) {
    return "# derivar replay " + std::to_string(kReplayFormatVersion) + "\n# seed " +
           std::to_string(seed) + "\n";
}

std::string endLine(const ReplayEnd& end) {
    std::string line = "# end frame " + std::to_string(end.frame) + " score " +
                       std::to_string(end.score) + " board ";
    // A byte of 8 or 9 is written as a digit that the reader refuses as over 7.
    for (std::uint8_t cell : end.board) {
        // A board byte is 0..7; anything else would be a fault, written so
        // that reading the line back refuses it.
        line += cell <= 9 ? static_cast<char>('0' + cell) : '?';
    }
    return line + "\n";
}

bool readReplay(std::string_view text, const std::string& name, Replay& replay,
                std::string& error) {
    return ReplayReader(text, name, replay, error).read();
}

// Takes the score and board from the global game state as they are now, so it must be called after
// the last frame's step.
ReplayEnd currentEnd(std::uint64_t frame) {
    return {frame, game.score, game.board};
}

std::string endDifference(const ReplayEnd& recorded, const ReplayEnd& replayed) {
    if (replayed.frame != recorded.frame) {
        return "frame is " + std::to_string(replayed.frame) + ", the recording says " +
               std::to_string(recorded.frame);
    }
    if (replayed.score != recorded.score) {
        return "score is " + std::to_string(replayed.score) + ", the recording says " +
               std::to_string(recorded.score);
    }
    // Columns outer and rows inner, so the first differing cell reported is the one in the lowest
    // column, and within that column the lowest row.
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const int i = boardIndex(column, row);
            if (replayed.board[i] != recorded.board[i]) {
                return "the cell at column " + std::to_string(column) + ", row " +
                       std::to_string(row) + " is " + std::to_string(replayed.board[i]) +
                       ", the recording says " + std::to_string(recorded.board[i]);
            }
        }
    }
    return {};
}

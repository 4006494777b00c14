/*
 * Runs the game headless through one session: each frame first applies the key events due for it,
 * then steps the game and may write a trace line. verifyReplay reruns a recording this way and
 * compares the resulting end state.
 */
#include "game/simulation.h"

#include "game/frame_line.h"
#include "game/session.h"

void runSimulation(std::uint32_t seed, std::uint64_t frames, const std::vector<KeyEvent>& events,
                   bool quiet, std::FILE* out) {
    GameSession session;
    session.start(seed);

    char line[kMaxFrameLine];
    std::size_t next = 0;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        // The returned index resumes the next frame's search, so each event is applied once,
        // before the step that reads it.
        next = applyKeyEvents(events, next, frame);
        session.step();
        if (out && (!quiet || frame == frames)) {
            std::fwrite(line, 1, formatFrameLine(frame, line), out);
        }
    }
}

bool verifyReplay(const Replay& replay, bool quiet, std::FILE* out, std::string& difference) {
    runSimulation(replay.seed, replay.end.frame, replay.events, quiet, out);
    // The comparison reads the game's state as left by the run above.
    difference = endDifference(replay.end, currentEnd(replay.end.frame));
    return difference.empty();
}

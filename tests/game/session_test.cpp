// The game session: start() puts the whole game back, whatever the last
// session left, so the same seed and keys give the same game every time.
#include "game/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Seen {
    bool playing;
    std::int32_t score, row, column, rotation, shape;
    Board board;
    bool operator==(const Seen&) const = default;
};

// F1, then 600 frames of moves, turns and fast drops on a fixed pattern.
std::vector<Seen> play(GameSession& session, std::uint32_t seed) {
    session.start(seed);
    std::vector<Seen> seen;
    for (int frame = 1; frame <= 600; ++frame) {
        KeyState[kVkF1] = frame == 1 ? 1 : 0;
        if (frame % 7 == 0) {
            KeyState[frame % 21 == 0 ? kVkUp : kVkLeft] = 1;
        }
        KeyState[kVkDown] = frame % 50 < 30 ? 1 : 0;
        session.step();
        const GameState& s = session.state();
        seen.push_back({s.playing, s.score, s.piece.row, s.piece.column, s.piece.rotation,
                        s.piece.shape, s.board});
    }
    return seen;
}

TEST(GameSession, StartingFromASeedAgainRepeatsTheGameWhateverCameBefore) {
    GameSession session;
    const std::vector<Seen> first = play(session, 1234);
    ASSERT_EQ(session.frames(), 600u);
    ASSERT_GT(first.back().score, 0) << "the pattern must land pieces to show anything";

    // Leave a mess behind: keys held, a game in play, another seed's draws.
    KeyState[kVkRight] = 1;
    KeyState[kVkF1] = 1;
    (void)play(session, 99);
    EXPECT_EQ(play(session, 1234), first);

    session.start(1234);
    EXPECT_EQ(session.frames(), 0u);
    EXPECT_EQ(session.seed(), 1234u);
    EXPECT_EQ(KeyState[kVkRight], 0) << "no key is held at the start of a session";
    EXPECT_FALSE(session.state().playing);
}

TEST(GameSession, ThePictureOfAStepIsThatFramesBeforeInputIsRead) {
    GameSession session;
    session.start(5);
    KeyState[kVkF1] = 1;
    session.step();
    // F1 starts the game after the frame's rules: this frame still showed
    // the attract screen, the next one shows the piece.
    EXPECT_TRUE(session.picture().attract);
    EXPECT_EQ(session.picture().pieceCells, 0);
    EXPECT_TRUE(session.state().playing);
    KeyState[kVkF1] = 0;
    session.step();
    EXPECT_FALSE(session.picture().attract);
    EXPECT_EQ(session.picture().pieceCells, 4);
}

} // namespace

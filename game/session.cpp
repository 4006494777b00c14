#include "game/session.h"

void GameSession::start(std::uint32_t seed) {
    resetProgramState();
    // The generator takes the seed's bits as they are: a clock's seconds
    // keep their low 32 bits.
    seedRandom(static_cast<std::int32_t>(seed));
    resetGame();
    seed_ = seed;
    frames_ = 0;
    picture_ = FramePicture{};
}

void GameSession::step() {
    gameFrame(picture_);
    ++frames_;
}

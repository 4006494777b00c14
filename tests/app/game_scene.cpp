// The scene and hooks the shell calls, with the game in them: initScene()
// seeds and resets the game as the real one does (render/scene.cpp) and
// drawFrame() runs the game's frame routine. Nothing is drawn.
#include "game_scene.h"

#include "app/hooks.h"
#include "game/game.h"
#include "render/scene.h"
#include "tools/sim/sim.h"

#include <optional>

int sceneFramesDrawn = 0;
bool sceneTracing = false;
std::vector<std::string> sceneTrace;

namespace {
std::optional<std::uint32_t> chosenSeed;
std::uint32_t usedSeed = 0;
} // namespace

void setSceneSeed(std::optional<std::uint32_t> seed) {
    chosenSeed = seed;
}

std::uint32_t sceneSeed() {
    return usedSeed;
}

bool initScene() {
    usedSeed = chosenSeed.value_or(kClockStandIn);
    seedRandom(static_cast<std::int32_t>(usedSeed));
    resetGame();
    return true;
}

bool drawFrame() {
    ++sceneFramesDrawn;
    gameFrame();
    if (sceneTracing) {
        char line[kMaxFrameLine];
        sceneTrace.emplace_back(line, formatFrameLine(sceneFramesDrawn, line));
    }
    return true;
}

void resizeScene(int, int) {}
void setCreationSize(int, int) {}
void bindSwapControl(SwapControl) {}

void startMusic(platform::Window*) {}
void stopMusic() {}
void shutdownGame() {}

/*
 * Stands in for the renderer in the shell tests: every entry point succeeds without drawing,
 * drawFrame() counts game and paused frames apart, and setAttractText() keeps the last text handed
 * in.
 */
#include "game_scene.h"

#include "app/hooks.h"
#include "game/frame_line.h"
#include "render/scene.h"

int sceneFramesDrawn = 0;
int scenePausedFramesDrawn = 0;
bool sceneTracing = false;
std::vector<std::string> sceneTrace;
AttractText sceneAttractText;

bool initScene() {
    return true;
}

bool drawFrame(const FramePicture&, bool paused) {
    if (paused) {
        ++scenePausedFramesDrawn;
        return true;
    }
    ++sceneFramesDrawn;
    if (sceneTracing) {
        char line[kMaxFrameLine];
        // The trace line is numbered by the game-frame count after this frame's increment; paused
        // frames take no number.
        sceneTrace.emplace_back(line, formatFrameLine(sceneFramesDrawn, line));
    }
    return true;
}

void setAttractText(const AttractText& text) {
    sceneAttractText = text;
}

void resizeScene(int, int) {}
void setCreationSize(int, int) {}
void bindSwapControl(SwapControl) {}

void startMusic(platform::Window*) {}
void stopMusic() {}
void shutdownGame() {}

// The scene and the hooks as seen by the shell, recorded into the fake
// platform's call log so that one list shows the order of everything.
#include "recorders.h"

#include "app/hooks.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"

#include <string>

namespace {
void record(const std::string& line) {
    fake_platform::state().calls.push_back(line);
}
} // namespace

bool initSceneResult = true;
SwapControl boundSwapControl;

bool initScene() {
    record("initScene");
    return initSceneResult;
}

void resizeScene(int width, int height) {
    record("resizeScene " + std::to_string(width) + " " + std::to_string(height));
}

bool drawFrame(const FramePicture&, bool paused) {
    record(paused ? "drawFrame paused" : "drawFrame");
    return true;
}

// Not in the call log: the attract screen's text is not part of the order
// the shell's tests check.
void setAttractText(const AttractText&) {}

void setCreationSize(int width, int height) {
    record("setCreationSize " + std::to_string(width) + " " + std::to_string(height));
}

void bindSwapControl(SwapControl control) {
    record("bindSwapControl");
    boundSwapControl = control;
}

void startMusic(platform::Window*) {
    record("startMusic");
}
void stopMusic() {
    record("stopMusic");
}
void shutdownGame() {
    record("shutdownGame");
}

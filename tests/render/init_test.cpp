// What initScene() leaves behind: the fixed-function state every frame relies
// on, the font texture, a fresh game in the attract state, and the request
// for swap interval 1 through whatever the shell bound.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <vector>

#include "assets/resources.h"
#include "game/game.h"
#include "offscreen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"

namespace {

std::vector<int> requestedIntervals;

bool recordInterval(int interval) {
    requestedIntervals.push_back(interval);
    return false; // refused, as under Xvfb: the answer is ignored
}

TEST(InitScene, SetsTheFrameStateAndTheTextureAndLeavesTheGameAlone) {
    requestedIntervals.clear();
    bindSwapControl({recordInterval, nullptr});
    resetProgramState(); // as at program start: attract state
    game.score = 99;
    game.board[boardIndex(3, 21)] = 2;
    OffscreenContext gl; // resizeScene(800, 600), then initScene()

    EXPECT_EQ(requestedIntervals, std::vector<int>{1});

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_FRONT);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_FLOAT_EQ(clear[1], 0.0f);
    EXPECT_FLOAT_EQ(clear[2], 0.0f);
    EXPECT_FLOAT_EQ(clear[3], 0.5f);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);

    // The scene draws; the game session, not the scene, starts the game.
    EXPECT_EQ(game.score, 99);
    EXPECT_EQ(game.board[boardIndex(3, 21)], 2);
    resetProgramState();

    ASSERT_NE(glFrameDrawer().fontTexture(), 0u);
    EXPECT_TRUE(glIsTexture(glFrameDrawer().fontTexture()));
    if (findResource(kFontAtlasResource).size != 0) {
        glBindTexture(GL_TEXTURE_2D, glFrameDrawer().fontTexture());
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 256);
    }
    bindSwapControl({});
}

TEST(SwapControl, AsksOnlyThroughWhatWasBound) {
    requestedIntervals.clear();
    bindSwapControl({recordInterval, nullptr});
    probeSwapControl();
    setSwapInterval(true);
    setSwapInterval(false);
    EXPECT_EQ(requestedIntervals, (std::vector<int>{1, 0}));

    // Nothing bound: the probe finds no entry point and nothing is asked.
    bindSwapControl({});
    probeSwapControl();
    setSwapInterval(true);
    EXPECT_EQ(requestedIntervals.size(), 2u);

    // Binding alone does not reach the setter before the next probe.
    bindSwapControl({recordInterval, nullptr});
    setSwapInterval(true);
    EXPECT_EQ(requestedIntervals.size(), 2u);
    bindSwapControl({});
    probeSwapControl();
}

} // namespace

// An OSMesa context with an 800 x 600 RGBA buffer and a 16-bit depth buffer,
// set up the way createWindow() sets up the window's context, and helpers to
// find where a world point lands in it. For the offscreen render tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

struct Colour {
    int r, g, b;
};

// A frame as the window makes it on a timer tick, on the game as it stands:
// one step of the game's rules, then drawFrame() of what that step showed.
void drawGameFrame();

class OffscreenContext {
  public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // Creates the context and makes it current; the scene is initialised as
    // createWindow() does it (resizeScene(800, 600), then initScene()).
    // Aborts the test program when OSMesa cannot make a context.
    OffscreenContext();
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The whole colour buffer as RGBA bytes, bottom row first (glReadPixels).
    std::vector<std::uint8_t> readPixels() const;
    // Writes the colour buffer as a binary PPM, top row first; for looking at
    // a failing frame.
    void savePpm(const char* path) const;
    // One pixel, window coordinates from the bottom-left.
    Colour pixel(int x, int y) const;

  private:
    void* context_ = nullptr;
    std::vector<std::uint8_t> buffer_;
};

// A test suite whose cases share one offscreen context, made before the
// first case and released after the last.
class OffscreenSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gl = new OffscreenContext(); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    static inline OffscreenContext* gl = nullptr;
};

// Window coordinates of a world point seen through the fixed camera, with
// the projection and viewport currently set.
struct WindowPoint {
    int x, y;
};
WindowPoint project(double x, double y, double z);

// Whether two colours differ by at most `tolerance` in every channel.
bool near(Colour a, Colour b, int tolerance = 2);
// Whether any pixel within `radius` of (x, y) is near `expected`.
bool anyNear(const OffscreenContext& gl, WindowPoint p, Colour expected, int radius = 2);
// Whether every pixel within `radius` of (x, y) is near `expected`.
bool allNear(const OffscreenContext& gl, WindowPoint p, Colour expected, int radius = 2);

// What a piece of drawing code hands to GL, caught in feedback mode instead
// of being drawn: every polygon and line after transformation, in window
// coordinates (x, y, depth), in the order they were sent.
struct FeedbackVertex {
    float x, y, z;
};
struct Feedback {
    std::vector<std::vector<FeedbackVertex>> polygons;
    std::vector<std::pair<FeedbackVertex, FeedbackVertex>> lines;
};
Feedback recordFeedback(const std::function<void()>& draw);

// Sets the projection so that world x -10..10 and y -7.5..7.5 fill the 800 x
// 600 viewport (40 pixels a unit) and z -1..1 is kept; model-view identity.
// toWorldX/toWorldY turn feedback coordinates back into world units.
void useFlatProjection();
inline double toWorldX(float windowX) {
    return windowX / 40.0 - 10.0;
}
inline double toWorldY(float windowY) {
    return windowY / 40.0 - 7.5;
}

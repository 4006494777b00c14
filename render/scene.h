// Graphics state, projection and the composition of each frame.
//
// All of it runs on the window thread with the rendering context current:
// createWindow() calls resizeScene(800, 600) and then initScene(); the window
// handler calls resizeScene() on every resize and drawFrame() on every timer
// tick while the window is not minimised, and swaps buffers afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Sets up the fixed-function state, the font texture, seeds the random draws
// (see setSceneSeed), resets the game and binds the GL frame drawer
// (render/gl_frame_drawer.h) to the game's frame routine. Always reports
// success.
bool initScene();

// The seed initScene() gives the random draws. Unless the shell chose one
// beforehand (derivar --seed, or the seed a replay was recorded with), it is
// the calendar time in seconds when initScene() runs. sceneSeed() is the seed
// the last initScene() used, so that a recording can write it down.
void setSceneSeed(std::optional<std::uint32_t> seed);
std::uint32_t sceneSeed();

// Viewport to the client size (a height of 0 counts as 1); the projection's
// aspect ratio always comes from the creation size.
void resizeScene(int width, int height);
// Draws one whole frame and advances the game by one step. Always true.
bool drawFrame();
// The part of drawFrame() before the game's frame routine: clears, puts the
// per-frame state back (lighting, blending, texturing off, depth test on),
// sets the cells' 3-pixel outline width, sets the camera and draws the
// background panel. The width is set here, before anything is drawn, on
// purpose: changing it after drawing had begun made llvmpipe take about
// 80 KiB more memory for every later cell of the frame.
void beginFrame();
// The fixed view: eye at (0, 0, 15) looking at the origin, +y up.
void setCamera();

// The size the window was created with; the projection's aspect ratio comes
// from it. createWindow() stores it before calling resizeScene(). 800 x 600
// until set; a size with a zero or negative side is ignored.
void setCreationSize(int width, int height);

// Swap control offered by the window system, bound by the shell before
// initScene(); an unbound or null setter means the platform offers none.
// probeSwapControl() (run by initScene) takes the bound entry points;
// setSwapInterval() asks for interval 1 or 0 through them and ignores the
// answer.
struct SwapControl {
    bool (*setInterval)(int interval) = nullptr;
    int (*getInterval)() = nullptr;
};
void bindSwapControl(SwapControl control);
void probeSwapControl();
void setSwapInterval(bool on);

// Builds texture `slot` of the font texture array from embedded bitmap
// `resourceId`. False when the resource is missing or malformed.
bool loadTexture(int resourceId, int slot);
// What loadTexture() does with the resource's bytes: validates the bitmap,
// converts it (render/bitmap.h) and uploads it into texture `name` with linear
// filters. False, with nothing uploaded, when the bytes are not a bitmap it
// can read.
bool uploadBitmapTexture(const std::uint8_t* data, std::size_t size, std::uint32_t name);

// The font texture name, made by initScene().
extern std::uint32_t fontTexture;

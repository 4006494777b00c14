// Graphics state, projection and the composition of each frame.
//
// All of it runs on the window thread with the rendering context current:
// createWindow() calls resizeScene(800, 600) and then initScene(); the window
// handler calls resizeScene() on every resize and, on every timer tick while
// the window is not minimised, steps the game session (game/session.h) and
// hands what the step showed to drawFrame(), then swaps buffers. The scene
// draws; it never moves the game on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game.h"
#include "render/attract_screen.h"

// Sets up the fixed-function state, the swap control and the font texture
// of the GL drawer (render/gl_frame_drawer.h). Always reports success.
bool initScene();

// Viewport to the client size (a height of 0 counts as 1); the projection's
// aspect ratio always comes from the creation size.
void resizeScene(int width, int height);
// Draws one whole frame: beginFrame(), then `picture` (what the game's last
// step showed) through the GL drawer, and the pause notice over the panel
// when `paused`. Always true.
bool drawFrame(const FramePicture& picture, bool paused);
// What the attract screen shows from now on beside its own lines: the last
// game's line and the best scores (render/attract_screen.h). Kept until
// set again; empty at program start.
void setAttractText(const AttractText& text);
// The part of drawFrame() before the game's picture: clears, puts the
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

// Builds texture `slot` of the font texture array (one slot: the GL
// drawer's font texture) from embedded bitmap `resourceId`. False when the
// slot or the resource is missing or the resource is malformed.
bool loadTexture(int resourceId, int slot);
// What loadTexture() does with the resource's bytes: validates the bitmap,
// converts it (render/bitmap.h) and uploads it into texture `name` with linear
// filters. False, with nothing uploaded, when the bytes are not a bitmap it
// can read.
bool uploadBitmapTexture(const std::uint8_t* data, std::size_t size, std::uint32_t name);

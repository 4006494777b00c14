// The game's drawing seam bound to OpenGL.
//
// These overrides are the renderer's entry points themselves, not forwarders
// to free functions of the same names: each operation has one name, the one
// the frame routine calls, and draws only what it is handed (the board, a
// piece cell, the score), never the game's globals. Each is defined with the
// part of the picture it draws: the well, the board and the piece cells in
// play_field.cpp, the attract screen in attract_screen.cpp, the score panel
// in stroke_font.cpp. Tests and benchmarks call them on glFrameDrawer() to
// draw one part alone.
//
// Window thread only, inside a frame: after beginFrame() (render/scene.h) has
// set the camera, turned lighting, blending and texturing off and depth
// testing on. Each leaves that state as it found it, apart from the current
// colour and the line width.
#pragma once

#include <cstdint>

#include "game/frame_drawer.h"
#include "render/attract_screen.h"

class GlFrameDrawer final : public FrameDrawer {
  public:
    // Both walls and the floor in red, in one GL_QUADS primitive.
    void drawWell() override;
    // Every non-empty cell of `board` as an outlined cube. Cells take their
    // colour from cellColour() (game/game.h), which has a fixed colour for
    // value 7 instead of reading past ColourTable.
    void drawBoard(const Board& board) override;
    // One cell of the falling piece, drawn `fallAccumulator` rows below `row`
    // (row may be negative: the cell is then drawn above the well).
    void drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                       std::uint8_t colour) override;
    // The attract screen over the well (render/attract_screen.h); advances
    // its animation.
    void drawAttractScreen() override;
    // `score` and five lines of key help, right of the background panel.
    // Leaves the line width at 1.
    void drawScorePanel(std::int32_t score) override;
    // "PAUSED" and how to go on, in the panel between the score and the
    // key help. Leaves the line width at 1.
    void drawPauseNotice();

    // The font atlas texture the attract screen draws with: 0 until
    // initScene() makes it.
    std::uint32_t fontTexture() const { return fontTexture_; }
    void setFontTexture(std::uint32_t name) { fontTexture_ = name; }
    // The attract screen's animation, which only this drawer moves on.
    AttractState& attract() { return attract_; }
    // What the attract screen shows beside its own lines (setAttractText()).
    AttractText& attractText() { return attractText_; }

  private:
    std::uint32_t fontTexture_ = 0;
    AttractState attract_;
    AttractText attractText_;
};

// The one GL drawer: drawFrame() (render/scene.h) draws every frame with it.
GlFrameDrawer& glFrameDrawer();

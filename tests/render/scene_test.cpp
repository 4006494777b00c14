// Whole frames drawn offscreen at 800 x 600, probed where the geometry says
// each part of the picture must be.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <cmath>

#include "board_text.h"
#include "game/game.h"
#include "offscreen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kPanelBlue{0, 0, 77};
constexpr Colour kHelpText{204, 178, 153};

Colour scaled(const Rgb& c, float factor) {
    return {static_cast<int>(std::lround(c.r * factor * 255)),
            static_cast<int>(std::lround(c.g * factor * 255)),
            static_cast<int>(std::lround(c.b * factor * 255))};
}

class SceneTest : public OffscreenSuite {
  protected:
    void SetUp() override {
        resetProgramState();
        resizeScene(OffscreenContext::kWidth, OffscreenContext::kHeight);
    }

    // A frame of a running game in which nothing moves: a cleared row is
    // closing up at the top, so the piece is neither stepped nor drawn, and
    // the board below row 0 is drawn as given. Restoring the state first
    // makes every such frame the same.
    static void drawQuietFrame(const Board& board, std::int32_t score = 0) {
        resetProgramState();
        game.board = board;
        game.score = score;
        game.playing = true;
        game.pendingRow = 0;
        game.speed = 0.05f;
        drawGameFrame();
        glFinish();
    }
};

Board emptyBoard() {
    return Board{};
}

// World x of a cell's left edge and y of its bottom edge.
double cellLeft(int column) {
    return -6.5 + 0.95 * column;
}
double cellBottom(int row) {
    return 5.5 - 0.5 * row;
}

TEST_F(SceneTest, BackgroundPanelIsDarkBlueAndTheStripRightOfItBlack) {
    drawQuietFrame(emptyBoard());
    for (auto [x, y] : {std::pair{-1.75, 0.0}, {-5.5, 5.0}, {2.5, -4.5}, {-1.75, -4.0}}) {
        EXPECT_TRUE(allNear(*gl, project(x, y, -0.5), kPanelBlue)) << x << "," << y;
    }
    // Right of the right wall and away from the panel's text.
    for (auto [x, y] : {std::pair{4.5, 5.0}, {6.0, 4.0}, {7.5, 0.5}, {4.5, -5.5}, {7.8, -5.0}}) {
        EXPECT_TRUE(allNear(*gl, project(x, y, 0.0), kBlack)) << x << "," << y;
    }
    // Left of the well and above and below the panel, the clear colour too.
    EXPECT_TRUE(allNear(*gl, project(-7.85, 0.0, 0.5), kBlack));
    EXPECT_TRUE(allNear(*gl, project(-1.75, 6.15, -0.5), kBlack));
}

TEST_F(SceneTest, WallFacesAreShadedByTheirOrientation) {
    drawQuietFrame(emptyBoard());
    const Rgb red{1.0f, 0.0f, 0.0f};
    struct Probe {
        const char* face;
        double x, y, z;
        float shade;
    };
    const Probe probes[] = {
        {"left wall front (z)", -7.05, 0.0, 0.5, 0.9f},
        {"right wall front (z)", 3.55, 3.0, 0.5, 0.9f},
        {"floor front (z)", -1.75, -5.55, 0.5, 0.9f},
        {"left wall inner side (x)", -6.6, 0.0, 0.0, 0.8f},
        {"right wall inner side (x)", 3.1, -2.0, 0.0, 0.8f},
        {"floor top (y)", -1.75, -5.1, 0.0, 1.0f},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(allNear(*gl, project(p.x, p.y, p.z), scaled(red, p.shade), 1)) << p.face;
    }
}

TEST_F(SceneTest, SettledCellsShowTheirColourInsideAWhiteOutline) {
    for (std::uint8_t colour = 1; colour <= 7; ++colour) {
        Board board{};
        const int column = 2 + colour;
        const int row = 6 + 2 * colour;
        board[boardIndex(column, row)] = colour;
        drawQuietFrame(board);
        const double x0 = cellLeft(column);
        const double y0 = cellBottom(row);
        EXPECT_TRUE(
            allNear(*gl, project(x0 + 0.475, y0 + 0.25, 0.5), scaled(cellColour(colour), 1.0f), 3))
            << "colour " << int(colour);
        // Faces come in the cell's own colour, unshaded; the front
        // rectangle's four edges are white.
        EXPECT_TRUE(allNear(*gl, project(x0, y0 + 0.25, 0.5), kWhite, 0)) << int(colour);
        EXPECT_TRUE(allNear(*gl, project(x0 + 0.95, y0 + 0.25, 0.5), kWhite, 0)) << int(colour);
        EXPECT_TRUE(allNear(*gl, project(x0 + 0.475, y0, 0.5), kWhite, 0)) << int(colour);
        EXPECT_TRUE(allNear(*gl, project(x0 + 0.475, y0 + 0.5, 0.5), kWhite, 0)) << int(colour);
    }
}

TEST_F(SceneTest, ColourSevenIsDrawnInItsOwnFixedColour) {
    Board board{};
    board[boardIndex(4, 12)] = 7;
    drawQuietFrame(board);
    const WindowPoint centre = project(cellLeft(4) + 0.475, cellBottom(12) + 0.25, 0.5);
    const Colour seven = gl->pixel(centre.x, centre.y);
    EXPECT_TRUE(near(seven, scaled(cellColour(7), 1.0f), 3));
    EXPECT_FALSE(near(seven, kPanelBlue, 10)) << "the cell must be drawn";
}

// Renders one frame's play field by hand: the well and either the board or
// a single piece cell, after the frame's usual start.
std::vector<std::uint8_t> renderCells(OffscreenContext& gl, const std::function<void()>& draw) {
    beginFrame();
    glFrameDrawer().drawWell();
    draw();
    return gl.readPixels();
}

int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        if (!near({a[i], a[i + 1], a[i + 2]}, {b[i], b[i + 1], b[i + 2]})) {
            ++count;
        }
    }
    return count;
}

TEST_F(SceneTest, FallingCellOneRowBackCoversTheSettledCellAbove) {
    struct Case {
        int column, row;
        float fallAccumulator;
        int settledRow;
    };
    // clang-format off
    const Case cases[] = {
        {.column = 0, .row = 1, .fallAccumulator = -1.0f, .settledRow = 0},
        {.column = 9, .row = 21, .fallAccumulator = -1.0f, .settledRow = 20},
        {.column = 4, .row = 11, .fallAccumulator = -1.0f, .settledRow = 10},
        {.column = 7, .row = 5, .fallAccumulator = 0.0f, .settledRow = 5},
        {.column = 3, .row = 21, .fallAccumulator = 0.0f, .settledRow = 21},
    };
    // clang-format on
    for (const Case& c : cases) {
        Board board{};
        board[boardIndex(c.column, c.settledRow)] = 4;
        const auto settled = renderCells(*gl, [&] { glFrameDrawer().drawBoard(board); });
        const auto falling = renderCells(
            *gl, [&] { glFrameDrawer().drawPieceCell(c.column, c.row, c.fallAccumulator, 4); });
        const auto empty = renderCells(*gl, [] {});
        // The two cells land on the same pixels, up to an edge pixel where the
        // board's running float sums round the other way.
        EXPECT_LE(differingPixels(settled, falling), 8)
            << "column " << c.column << " row " << c.row << " at " << c.fallAccumulator;
        EXPECT_GT(differingPixels(settled, empty), 400) << "the cell must be visible";
    }
}

TEST_F(SceneTest, ScoreDigitsAreStrokedRightOfTheWell) {
    // Digit cells are 0.4 wide and 0.4 high from (4.76, 2.0); a full-width
    // digit advances 0.5 and a "1" 0.4.
    struct Probe {
        double x, y;
        bool lit;
    };
    struct Case {
        std::int32_t score;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // "000000": first digit's left side and top, not its inside off the
        // diagonal; nothing in a seventh place.
        {0, {{4.76, 2.2, true}, {4.96, 2.4, true}, {4.86, 2.3, false}, {7.86, 2.4, false}}},
        // "000001": the last digit is a "1", upright at X = 2.
        {1, {{7.46, 2.2, true}, {7.26, 2.15, false}}},
        // "1234567": the "1" advances 0.4, so "7" starts at 7.66 with its top
        // bar across.
        {1234567, {{7.86, 2.4, true}, {4.96, 2.2, true}, {4.76, 2.15, false}}},
    };
    for (const Case& c : cases) {
        drawQuietFrame(emptyBoard(), c.score);
        for (const Probe& p : c.probes) {
            const WindowPoint w = project(p.x, p.y, 0.0);
            if (p.lit) {
                EXPECT_TRUE(anyNear(*gl, w, kWhite, 1)) << c.score << " at " << p.x << "," << p.y;
            } else {
                EXPECT_TRUE(allNear(*gl, w, kBlack, 1)) << c.score << " at " << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(SceneTest, HelpLinesAreDrawnInTheirColour) {
    drawQuietFrame(emptyBoard());
    // "F" of "F1 STARTS GAME": upright at x 4.6 from y -1.0 to -0.8.
    EXPECT_TRUE(anyNear(*gl, project(4.6, -0.9, 0.0), kHelpText, 1));
    // "E" of "ESC TERMINATES": its bottom bar at y -3.0.
    EXPECT_TRUE(anyNear(*gl, project(4.7, -3.0, 0.0), kHelpText, 1));
    // Between the lines nothing.
    EXPECT_TRUE(allNear(*gl, project(5.5, -1.1, 0.0), kBlack, 1));
}

TEST_F(SceneTest, ResizeFollowsTheClientAreaButKeepsTheCreationAspect) {
    GLdouble reference[16];
    glGetDoublev(GL_PROJECTION_MATRIX, reference);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(reference[0], f / (800.0 / 600.0), 1e-6);
    EXPECT_NEAR(reference[5], f, 1e-6);

    struct Case {
        int width, height;
        GLint viewportHeight;
    };
    for (const Case& c :
         {Case{400, 300, 300}, Case{800, 200, 200}, Case{640, 0, 1}, Case{1, 1, 1}}) {
        resizeScene(c.width, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.viewportHeight);
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(projection[i], reference[i])
                << c.width << "x" << c.height << " [" << i << "]";
        }
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

TEST_F(SceneTest, AfterAResizeThePictureStretchesIntoTheViewport) {
    resizeScene(400, 200);
    drawQuietFrame(emptyBoard());
    const WindowPoint centre = project(-1.75, 0.0, -0.5);
    EXPECT_LT(centre.x, 400);
    EXPECT_LT(centre.y, 200);
    EXPECT_TRUE(allNear(*gl, centre, kPanelBlue));
    EXPECT_TRUE(allNear(*gl, project(-7.05, 0.0, 0.5), Colour{230, 0, 0}, 0));
    // Outside the viewport the buffer is only cleared.
    EXPECT_TRUE(allNear(*gl, {600, 400}, kBlack, 3));
}

TEST_F(SceneTest, APausedFrameIsTheSameFrameWithTheNoticeInThePanel) {
    FramePicture picture;
    picture.board = boardFromRows({"..3.......", "..33...5..", "1234561234"});
    picture.score = 4321;
    picture.pieceCells = 4;
    picture.piece = {{{4, 3, -0.4f, 6}, {5, 3, -0.4f, 6}, {4, 4, -0.4f, 6}, {5, 4, -0.4f, 6}}};
    drawFrame(picture, false);
    glFinish();
    const auto plain = gl->readPixels();
    drawFrame(picture, true);
    glFinish();
    const auto paused = gl->readPixels();
    if (const char* keep = std::getenv("DERIVAR_KEEP_PAUSED_FRAME")) {
        gl->savePpm(keep);
    }

    // Every changed pixel lies in the panel between the score and the key
    // help, and the notice shows in yellow there.
    const WindowPoint low = project(4.5, -0.5, 0.0);
    const WindowPoint high = project(7.9, 1.4, 0.0);
    int outside = 0, yellow = 0;
    for (int y = 0; y < OffscreenContext::kHeight; ++y) {
        for (int x = 0; x < OffscreenContext::kWidth; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * OffscreenContext::kWidth + x) * 4;
            if (std::equal(&plain[i], &plain[i] + 3, &paused[i])) {
                continue;
            }
            const bool inPanel = x >= low.x && x <= high.x && y >= low.y && y <= high.y;
            outside += inPanel ? 0 : 1;
            yellow += paused[i] > 200 && paused[i + 1] > 200 && paused[i + 2] < 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(yellow, 100);
}

TEST_F(SceneTest, EveryFrameStartsFromTheSameState) {
    const Board board = boardFromRows({
        "2...2...2.",
        ".2...2...2",
        "..2...2...",
        "...2...2..",
        "..........",
        "..........",
        "1234561234",
    });
    drawQuietFrame(board, 4321);
    const auto reference = gl->readPixels();

    // What a previous frame (the attract screen, say) might have left on.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const std::uint8_t dark[4] = {10, 10, 10, 255};
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, dark);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glLineWidth(9.0f);
    glColor3f(0.3f, 0.6f, 0.1f);

    drawQuietFrame(board, 4321);
    const auto again = gl->readPixels();
    glDeleteTextures(1, &texture);
    EXPECT_EQ(differingPixels(reference, again), 0);
}

// The score panel ends a frame with thin lines; the cells' outline width is
// back in place before the next frame draws anything, so the renderer never
// sees it change in the middle of the cells.
TEST_F(SceneTest, OutlineWidthIsSetBeforeTheFrameDrawsAnything) {
    drawQuietFrame(emptyBoard());
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    ASSERT_EQ(width, 1.0f);

    beginFrame();
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
}

} // namespace

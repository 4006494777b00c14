// The play field's geometry as handed to GL (feedback mode): how many faces
// and edges each part sends and where they lie, in world units.
#include "render/play_field.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "board_text.h"
#include "game/game.h"
#include "offscreen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"

namespace {

// The suite shares one context, so each case sets the flat projection to read feedback in world
// units, and afterwards resizeScene() brings back the scene's perspective projection for whatever
// runs next.
class PlayFieldTest : public OffscreenSuite {
  protected:
    void SetUp() override { useFlatProjection(); }
    void TearDown() override { resizeScene(OffscreenContext::kWidth, OffscreenContext::kHeight); }
};

struct Extent {
    // The extent starts inverted, so the first vertex sets both bounds; with no vertices it stays
    // at these values.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    void add(const FeedbackVertex& v) {
        minX = std::min(minX, toWorldX(v.x));
        maxX = std::max(maxX, toWorldX(v.x));
        minY = std::min(minY, toWorldY(v.y));
        maxY = std::max(maxY, toWorldY(v.y));
    }
};

Extent extentOf(const Feedback& f) {
    Extent e;
    for (const auto& polygon : f.polygons) {
        for (const auto& v : polygon) {
            e.add(v);
        }
    }
    for (const auto& [a, b] : f.lines) {
        e.add(a);
        e.add(b);
    }
    return e;
}

// Quads sent, however GL split them for feedback (Mesa hands back each quad
// as two triangles).
std::size_t quadsOf(const Feedback& f) {
    // An n-vertex polygon counts as n - 2 triangles. A quad sent as two triangles and a quad sent
    // as one 4-vertex polygon both give 2, so 6 faces give 12 triangles and 6 quads.
    std::size_t triangles = 0;
    for (const auto& polygon : f.polygons) {
        triangles += polygon.size() - 2;
    }
    return triangles / 2;
}

// A point rounded to a grid finer than any geometry here, to compare edges.
using Point = std::tuple<long, long, long>;
Point key(const FeedbackVertex& v) {
    // Window x and y are kept to a quarter pixel and depth, which runs 0..1, to 1/4000, so that an
    // edge drawn twice gives the same keys. For example, x 400.1 becomes 1600.
    return {std::lround(v.x * 4), std::lround(v.y * 4), std::lround(v.z * 4000)};
}

TEST_F(PlayFieldTest, OutlinedCubeHasSixFacesAndAllTwelveEdges) {
    const Feedback f = recordFeedback([] { drawOutlinedCube(-1, -2, 1, 2, -0.5f, 0.5f); });
    EXPECT_EQ(quadsOf(f), 6u);
    ASSERT_EQ(f.lines.size(), 12u);

    // Every edge of the box exactly once, whatever the direction drawn.
    std::set<std::pair<Point, Point>> edges;
    for (const auto& [a, b] : f.lines) {
        const Point p = key(a), q = key(b);
        // Ordering each pair with minmax makes an edge drawn from p to q and one drawn from q to p
        // the same set entry, so 12 entries means no edge repeats.
        edges.insert(std::minmax(p, q));
    }
    EXPECT_EQ(edges.size(), 12u);
    for (const auto& [p, q] : edges) {
        // Each edge runs along one axis: two of the three coordinates agree.
        const int same = (std::get<0>(p) == std::get<0>(q)) + (std::get<1>(p) == std::get<1>(q)) +
                         (std::get<2>(p) == std::get<2>(q));
        EXPECT_EQ(same, 2);
    }
    const Extent e = extentOf(f);
    EXPECT_NEAR(e.minX, -1, 1e-4);
    EXPECT_NEAR(e.maxX, 1, 1e-4);
    EXPECT_NEAR(e.minY, -2, 1e-4);
    EXPECT_NEAR(e.maxY, 2, 1e-4);

    // The colour and line width are left for the next caller to set.
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The cube leaves white as the current colour and 3 as the line width.
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
}

TEST_F(PlayFieldTest, WellIsTwoWallsAndAFloor) {
    const Feedback f = recordFeedback([] { glFrameDrawer().drawWell(); });
    // 18 quads are three boxes of six faces each, with no outline lines.
    EXPECT_EQ(quadsOf(f), 18u);
    EXPECT_TRUE(f.lines.empty());
    const Extent e = extentOf(f);
    EXPECT_NEAR(e.minX, -7.5, 1e-4);
    EXPECT_NEAR(e.maxX, 4.0, 1e-4);
    EXPECT_NEAR(e.minY, -6.0, 1e-4);
    EXPECT_NEAR(e.maxY, 6.0, 1e-4);
}

// A board with one cell of each (column, row) given, colours 1..7 in turn.
Board boardWith(std::initializer_list<std::pair<int, int>> cells) {
    Board board{};
    int colour = 0;
    for (auto [column, row] : cells) {
        // Colours cycle 1..7, so an eighth cell would get colour 1 again.
        board[boardIndex(column, row)] = static_cast<std::uint8_t>(1 + colour++ % 7);
    }
    return board;
}

TEST_F(PlayFieldTest, BoardDrawsOnlyFilledCellsInTheirPlaces) {
    struct Case {
        const char* name;
        Board board;
        double minX, maxX, minY, maxY;
    };
    Board column3{};
    for (int row = 0; row < kRows; ++row) {
        column3[boardIndex(3, row)] = static_cast<std::uint8_t>(1 + row % 7);
    }
    // Cells are 0.95 wide and 0.5 high from x -6.5, with row 0 at the top: cell (5, 10) spans x
    // -6.5 + 5 * 0.95 = -1.75 to -0.8 and y 5.5 - 10 * 0.5 = 0.5 to 1.0.
    const Case cases[] = {
        {"empty", Board{}, 0, 0, 0, 0},
        {"full column", column3, -6.5 + 2.85, -6.5 + 3.8, -5.0, 6.0},
        {"corners", boardWith({{0, 0}, {9, 21}}), -6.5, 3.0, -5.0, 6.0},
        {"one cell", boardWith({{5, 10}}), -1.75, -0.8, 0.5, 1.0},
        {"bottom rows", boardFromRows({".7........", "1.2...6..5"}), -6.5, 3.0, -5.0, -4.0},
    };
    for (const Case& c : cases) {
        const auto cells = static_cast<std::size_t>(
            std::count_if(c.board.begin(), c.board.end(), [](std::uint8_t b) { return b != 0; }));
        const Feedback f = recordFeedback([&] { glFrameDrawer().drawBoard(c.board); });
        // Each filled cell is one outlined box: 6 faces and 12 edges.
        EXPECT_EQ(quadsOf(f), 6 * cells) << c.name;
        EXPECT_EQ(f.lines.size(), 12 * cells) << c.name;
        if (cells == 0) {
            // An empty board sends nothing, so its extent would stay at the inverted start values.
            continue;
        }
        const Extent e = extentOf(f);
        EXPECT_NEAR(e.minX, c.minX, 1e-3) << c.name;
        EXPECT_NEAR(e.maxX, c.maxX, 1e-3) << c.name;
        EXPECT_NEAR(e.minY, c.minY, 1e-3) << c.name;
        EXPECT_NEAR(e.maxY, c.maxY, 1e-3) << c.name;
    }
}

TEST_F(PlayFieldTest, PieceCellsSitWhereTheirRowPlusTheAccumulatorSays) {
    struct Case {
        int column, row;
        float fallAccumulator;
        double x0, y0;
    };
    // clang-format off
    const Case cases[] = {
        {.column = 0, .row = 0, .fallAccumulator = 0.0f, .x0 = -6.5, .y0 = 5.5},
        {.column = 9, .row = 21, .fallAccumulator = 0.0f, .x0 = 2.05, .y0 = -5.0},
        {.column = 4, .row = 5, .fallAccumulator = -1.0f, .x0 = -2.7, .y0 = 3.5},
        {.column = 4, .row = 5, .fallAccumulator = 0.5f, .x0 = -2.7, .y0 = 2.75},
        {.column = 2, .row = -2, .fallAccumulator = 1.0f, .x0 = -4.6, .y0 = 6.0},
        {.column = 7, .row = -3, .fallAccumulator = 0.25f, .x0 = 0.15, .y0 = 6.875},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Feedback f = recordFeedback(
            [&] { glFrameDrawer().drawPieceCell(c.column, c.row, c.fallAccumulator, 3); });
        EXPECT_EQ(quadsOf(f), 6u);
        EXPECT_EQ(f.lines.size(), 12u);
        const Extent e = extentOf(f);
        EXPECT_NEAR(e.minX, c.x0, 1e-3) << c.column << "," << c.row << " " << c.fallAccumulator;
        // Every piece cell has the settled cell's size: 0.95 wide and 0.5 high.
        EXPECT_NEAR(e.maxX, c.x0 + 0.95, 1e-3) << c.column << "," << c.row;
        EXPECT_NEAR(e.minY, c.y0, 1e-3) << c.column << "," << c.row << " " << c.fallAccumulator;
        EXPECT_NEAR(e.maxY, c.y0 + 0.5, 1e-3) << c.column << "," << c.row;
    }
}

} // namespace

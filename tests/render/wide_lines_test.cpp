// Wide lines drawn as quads, for contexts that draw every line one pixel
// wide: the quads' corners read back through GL feedback mode, and whole
// frames drawn both ways on a context that draws wide lines itself.
#include "render/wide_lines.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "board_text.h"
#include "game/game.h"
#include "offscreen.h"
#include "render/scene.h"

namespace {

class WideLinesTest : public OffscreenSuite {
  protected:
    void TearDown() override {
        wide_lines::detectWidestLine();
        resizeScene(OffscreenContext::kWidth, OffscreenContext::kHeight);
    }
};

struct Corner {
    float x, y;
};

// The corners of every polygon `draw` hands to GL, in window pixels, and
// how many lines it hands over as lines.
struct Drawn {
    std::vector<Corner> corners;
    std::size_t lines = 0;
};
Drawn drawnBy(const std::function<void()>& draw) {
    const Feedback feedback = recordFeedback(draw);
    Drawn drawn;
    for (const auto& polygon : feedback.polygons) {
        for (const FeedbackVertex& v : polygon) {
            drawn.corners.push_back({v.x, v.y});
        }
    }
    drawn.lines = feedback.lines.size();
    return drawn;
}

bool hasCorner(const Drawn& drawn, float x, float y) {
    return std::any_of(drawn.corners.begin(), drawn.corners.end(), [&](const Corner& c) {
        return std::fabs(c.x - x) < 0.01f && std::fabs(c.y - y) < 0.01f;
    });
}

// With the flat projection a world unit is 40 pixels and world (0, 0) is
// window (400, 300). A line three pixels wide becomes the quad GL's own
// wide line fills: 1.5 pixels either side across its shorter axis.
TEST_F(WideLinesTest, ASegmentBecomesAQuadAcrossItsShorterAxis) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;    // world
        float dx, dy;            // the offset of each side, in pixels
        Corner windowA, windowB; // the ends, in pixels
    };
    const Case cases[] = {
        {"mostly across", -5.0f, 0.0f, 5.0f, 1.0f, 0.0f, 1.5f, {200, 300}, {600, 340}},
        {"mostly up", 1.0f, -2.0f, 0.0f, 3.0f, 1.5f, 0.0f, {440, 220}, {400, 420}},
    };
    useFlatProjection();
    wide_lines::setWidestLine(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = drawnBy([&] {
            wide_lines::setWidth(3.0f);
            wide_lines::begin(GL_LINES);
            wide_lines::vertex(c.x0, c.y0, 0.0f);
            wide_lines::vertex(c.x1, c.y1, 0.0f);
            wide_lines::end();
        });
        EXPECT_EQ(drawn.lines, 0u);
        for (const Corner& end : {c.windowA, c.windowB}) {
            for (const float side : {-1.0f, 1.0f}) {
                EXPECT_TRUE(hasCorner(drawn, end.x + side * c.dx, end.y + side * c.dy))
                    << "no corner at (" << end.x + side * c.dx << ", " << end.y + side * c.dy
                    << ")";
            }
        }
    }
}

// A strip of three points is two quads, a list of four points two, and a
// width the context draws itself stays a GL line.
TEST_F(WideLinesTest, StripsAndListsMakeAQuadPerSegmentAndNarrowLinesStayLines) {
    useFlatProjection();
    wide_lines::setWidestLine(2.0f);
    const auto drawThree = [](GLenum mode, float width) {
        return drawnBy([=] {
            wide_lines::setWidth(width);
            wide_lines::begin(mode);
            wide_lines::vertex(-5.0f, 0.0f, 0.0f);
            wide_lines::vertex(0.0f, 0.0f, 0.0f);
            wide_lines::vertex(0.0f, 5.0f, 0.0f);
            wide_lines::vertex(5.0f, 5.0f, 0.0f);
            wide_lines::end();
        });
    };
    const Drawn strip = drawThree(GL_LINE_STRIP, 3.0f);
    EXPECT_EQ(strip.lines, 0u);
    // Three segments: the middle one runs up, so its quad is widened across.
    EXPECT_TRUE(hasCorner(strip, 398.5f, 300.0f));
    EXPECT_TRUE(hasCorner(strip, 401.5f, 500.0f));
    EXPECT_TRUE(hasCorner(strip, 600.0f, 501.5f));

    const Drawn list = drawThree(GL_LINES, 3.0f);
    EXPECT_EQ(list.lines, 0u);
    EXPECT_TRUE(hasCorner(list, 200.0f, 298.5f));
    EXPECT_TRUE(hasCorner(list, 600.0f, 501.5f));
    EXPECT_FALSE(hasCorner(list, 398.5f, 300.0f)) << "a list joined its pairs";

    const Drawn narrow = drawThree(GL_LINES, 2.0f);
    EXPECT_EQ(narrow.lines, 2u);
    EXPECT_TRUE(narrow.corners.empty());
}

// The quads leave the projection and model-view matrices as they found
// them, so what is drawn after them lands where it would have.
TEST_F(WideLinesTest, TheMatricesAreAsTheyWere) {
    useFlatProjection();
    glTranslatef(1.0f, 2.0f, 0.0f);
    float projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    wide_lines::setWidestLine(1.0f);
    wide_lines::setWidth(3.0f);
    wide_lines::begin(GL_LINES);
    wide_lines::vertex(0.0f, 0.0f, 0.0f);
    wide_lines::vertex(1.0f, 0.0f, 0.0f);
    wide_lines::end();
    float projectionAfter[16], modelViewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(std::equal(projection, projection + 16, projectionAfter));
    EXPECT_TRUE(std::equal(modelView, modelView + 16, modelViewAfter));
}

// A busy frame, drawn with the context's wide lines and then with quads:
// the outlines and the score cover the same pixels but for the rounding at
// their ends.
TEST_F(WideLinesTest, AFrameWithQuadsLooksLikeTheFrameWithWideLines) {
    const auto frame = [](float widest) {
        wide_lines::setWidestLine(widest);
        resetProgramState();
        game.board = boardFromRows({
            "1.2.3.4.5.",
            ".6.7.1.2.3",
            "1234567123",
            "7654321765",
        });
        game.score = 987654;
        game.playing = true;
        game.pendingRow = 0;
        game.speed = 0.05f;
        drawGameFrame();
        glFinish();
        return gl->readPixels();
    };
    const std::vector<std::uint8_t> lines = frame(0.0f); // the context's own
    const std::vector<std::uint8_t> quads = frame(1.0f);
    int white = 0, differing = 0;
    for (std::size_t i = 0; i < lines.size(); i += 4) {
        white += lines[i] == 255 && lines[i + 1] == 255 && lines[i + 2] == 255;
        differing +=
            !near({lines[i], lines[i + 1], lines[i + 2]}, {quads[i], quads[i + 1], quads[i + 2]});
    }
    std::printf("white pixels %d, differing with quads %d\n", white, differing);
    ASSERT_GT(white, 5000);
    EXPECT_LT(differing, white / 20);
}

} // namespace

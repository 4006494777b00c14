// The stroke font's geometry, read back through GL feedback mode (what each
// glyph hands to GL, in window coordinates), and the score text.
#include "render/stroke_font.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "offscreen.h"
#include "render/scene.h"

namespace {

// One segment as GL feedback reports it, from (x1, y1) to (x2, y2) in window pixels.
struct Segment {
    float x1, y1, x2, y2;
};

class StrokeFontTest : public OffscreenSuite {
  protected:
    // World units map one to one onto window pixels, so the feedback
    // coordinates are the coordinates the font computed.
    void SetUp() override {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, OffscreenContext::kWidth, 0, OffscreenContext::kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Resizing to the context's full size replaces the one-to-one projection SetUp loaded, so GL
    // state set for this suite is not left for later tests.
    void TearDown() override { resizeScene(OffscreenContext::kWidth, OffscreenContext::kHeight); }

    // The line segments `draw` sends to GL, in order.
    static std::vector<Segment> linesOf(const std::function<void()>& draw) {
        // The font must hand GL lines only, so any polygon in the feedback fails the calling test.
        const Feedback feedback = recordFeedback(draw);
        EXPECT_TRUE(feedback.polygons.empty());
        std::vector<Segment> lines;
        // Each feedback line is a pair of vertices; only their x and y are kept.
        for (const auto& [a, b] : feedback.lines) {
            lines.push_back({a.x, a.y, b.x, b.y});
        }
        return lines;
    }
};

// Widths are in grid units, not scaled by the 10 passed in: '1' reports 3, and the string test
// shows it advancing (3 + 1) * 10. Characters without strokes report 0 and draw nothing, except '
// ', which reports 1 so that words stay apart.
TEST_F(StrokeFontTest, WidthsAndSegmentCounts) {
    struct Case {
        char ch;
        float width;
        std::size_t segments;
    };
    // clang-format off
    const Case cases[] = {
        {.ch = '0', .width = 4, .segments = 5},
        {.ch = '1', .width = 3, .segments = 3},
        {.ch = '8', .width = 4, .segments = 5},
        {.ch = 'I', .width = 2, .segments = 3},
        {.ch = 'Q', .width = 4, .segments = 9},
        {.ch = 'G', .width = 4, .segments = 9},
        {.ch = 'Z', .width = 4, .segments = 3},
        {.ch = '.', .width = 0.5f, .segments = 4},
        {.ch = '*', .width = 2, .segments = 3},
        {.ch = '#', .width = 4, .segments = 4},
        {.ch = '!', .width = 0, .segments = 2},
        {.ch = ':', .width = 0, .segments = 2},
        {.ch = ';', .width = 0.5f, .segments = 3},
        {.ch = ' ', .width = 1, .segments = 0},
        {.ch = '?', .width = 0, .segments = 0},
        {.ch = '$', .width = 0, .segments = 0},
        {.ch = '%', .width = 0, .segments = 0},
        {.ch = '&', .width = 0, .segments = 0},
        {.ch = '@', .width = 0, .segments = 0},
        {.ch = 'a', .width = 0, .segments = 0},
        {.ch = '[', .width = 0, .segments = 0},
        {.ch = '~', .width = 0, .segments = 0},
        {.ch = '\n', .width = 0, .segments = 0},
        {.ch = '\x1F', .width = 0, .segments = 0},
        {.ch = static_cast<char>(0xC1), .width = 0, .segments = 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Starting at -1 means a lambda that never ran fails the width check instead of passing as
        // 0.
        float width = -1;
        const auto lines = linesOf([&] { width = StrokeFont::drawGlyph(c.ch, 100, 100, 10, 10); });
        // The code is printed as a number because several cases are control or high bytes that
        // print as nothing.
        EXPECT_EQ(width, c.width) << "'" << c.ch << "' (" << int(c.ch) << ")";
        EXPECT_EQ(lines.size(), c.segments) << "'" << c.ch << "' (" << int(c.ch) << ")";
    }
}

TEST_F(StrokeFontTest, GlyphsStandUprightOnTheirBaseline) {
    // "L": (0,0)-(0,4), (0,4)-(4,4), (4,4)-(4,3), scaled 10 by 20 from (100, 50).
    const auto lines = linesOf([] { StrokeFont::drawGlyph('L', 100, 50, 10, 20); });
    ASSERT_EQ(lines.size(), 3u);
    // Grid y runs downward from the glyph's top: window y is 50 + (4 - gy) * 20, so (0,0) lands at
    // 130, (0,4) on the baseline at 50, and (4,3) at 50 + 20 = 70.
    const Segment expected[] = {{100, 130, 100, 50}, {100, 50, 140, 50}, {140, 50, 140, 70}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x1, expected[i].x1) << i;
        EXPECT_FLOAT_EQ(lines[i].y1, expected[i].y1) << i;
        EXPECT_FLOAT_EQ(lines[i].x2, expected[i].x2) << i;
        EXPECT_FLOAT_EQ(lines[i].y2, expected[i].y2) << i;
    }
}

// Each code from '!' to 'Z' has a list, even those that draw nothing, such as '?', whose first
// value is already the terminator. Each entry is four grid values from 0 to 4.
TEST_F(StrokeFontTest, EveryGlyphStaysOnItsGrid) {
    for (int code = 33; code <= 90; ++code) {
        const float* list = StrokeFont::glyph(static_cast<char>(code));
        ASSERT_NE(list, nullptr) << code;
        int segments = 0;
        // The walk stops at the first segment whose first value is at or below kEndBelow, stepping
        // four floats at a time.
        for (; list[0] > StrokeFont::kEndBelow; list += 4, ++segments) {
            for (int i = 0; i < 4; ++i) {
                // A list one value short would put its terminator here.
                EXPECT_GE(list[i], 0.0f) << "code " << code << " segment " << segments;
                EXPECT_LE(list[i], 4.0f) << "code " << code << " segment " << segments;
            }
            // Caps the walk at 16 segments, so a list with no terminator fails rather than running
            // through memory.
            ASSERT_LT(segments, 16) << "code " << code << " has no end";
        }
    }
    EXPECT_EQ(StrokeFont::glyph(' '), nullptr);
    EXPECT_EQ(StrokeFont::glyph('['), nullptr);
    EXPECT_EQ(StrokeFont::glyph('\x1F'), nullptr);
}

TEST_F(StrokeFontTest, StringsAdvanceByWidthPlusOne) {
    // Advances at sx = 10: "a" 10 (no glyph), "1" 40, " " 20, "?" 10, "I" 30,
    // so the final "L" starts at 100 + 110.
    const auto lines = linesOf([] { StrokeFont::drawStringScaled("a1 ?IL", 100, 50, 10, 20); });
    // "a", " " and "?" draw nothing, so the lines come three each from "1", "I" and "L", in that
    // order.
    ASSERT_EQ(lines.size(), 3u + 3u + 3u);
    // "1" starts at 100 + 10, after the advance of "a", and its first segment ends at grid x 2,
    // which is 20 pixels.
    EXPECT_FLOAT_EQ(lines[0].x2, 100 + 10 + 20); // "1" (0,1)-(2,0)
    // 100 + 10 + 40 + 20 + 10 = 180, the sum of the advances before "I".
    EXPECT_FLOAT_EQ(lines[3].x1, 100 + 80);      // "I" (0,0)-(2,0)
    EXPECT_FLOAT_EQ(lines[6].x1, 100 + 110);     // "L" (0,0)-(0,4)
    // L's first point is grid (0,0), the top of a glyph four units tall: 50 + 4 * 20.
    EXPECT_FLOAT_EQ(lines[6].y1, 50 + 80);

    // drawString is the same with one size for both directions.
    const auto scaled = linesOf([] { StrokeFont::drawStringScaled("AB", 10, 20, 7, 7); });
    const auto plain = linesOf([] { StrokeFont::drawString("AB", 10, 20, 7); });
    ASSERT_EQ(scaled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Exact equality, not FLOAT_EQ: both paths must do the same arithmetic with the same size.
        EXPECT_EQ(scaled[i].x1, plain[i].x1);
        EXPECT_EQ(scaled[i].y2, plain[i].y2);
    }
}

// Scores are zero-padded to six digits, and a longer score is shown whole. A negative score keeps
// six characters with its sign, so -5 is "-00005".
TEST(ScoreText, FitsEveryScore) {
    // clang-format off
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "000000"},
        {42, "000042"},
        {999999, "999999"},
        {1234567, "1234567"},
        {10000000, "10000000"},
        {INT32_MAX, "2147483647"},
        {-5, "-00005"},
        {INT32_MIN, "-2147483648"},
    };
    // clang-format on
    for (const auto& [score, text] : cases) {
        // The longest case, INT32_MIN, is eleven characters, so kScoreTextSize must be at least 12
        // to hold it and the terminator.
        char buffer[kScoreTextSize];
        formatScore(score, buffer);
        EXPECT_STREQ(buffer, text) << score;
    }
}

} // namespace

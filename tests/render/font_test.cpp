// The texture font's geometry and the attract animation's arithmetic, with
// the glyph squares recorded instead of drawn: no GL context needed.
#include "render/attract_screen.h"
#include "render/texture_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<GlyphQuad> recorded;
void record(const GlyphQuad& quad) {
    recorded.push_back(quad);
}

class RecordedGlyphs : public ::testing::Test {
  protected:
    void SetUp() override {
        recorded.clear();
        previous_ = bindGlyphSink(record);
    }
    void TearDown() override { bindGlyphSink(previous_); }

  private:
    GlyphSink previous_ = nullptr;
};

struct TexCase {
    char ch;
    int index;
    float s0, s1, t0, t1;
};

TEST_F(RecordedGlyphs, GlyphSamplesItsCellsGlyphAreaInQuadOrder) {
    const TexCase cases[] = {
        {'A', 0, 0.0f, 0.12109375f, 0.87109375f, 1.0f},
        {'Z', 25, 0.125f, 0.24609375f, 0.47265625f, 0.6015625f},
        {'!', 32, 0.0f, 0.12109375f, 0.33984375f, 0.46875f},
        {'?', 29, 0.625f, 0.74609375f, 0.47265625f, 0.6015625f},
        {'H', 7, 0.875f, 0.99609375f, 0.87109375f, 1.0f},
    };
    for (const TexCase& c : cases) {
        recorded.clear();
        EXPECT_EQ(TextureFont::drawGlyph(c.ch, 1.0f, -2.0f, 0.5f, 0.8f), c.index) << c.ch;
        ASSERT_EQ(recorded.size(), 1u) << c.ch;
        const GlyphQuad& q = recorded[0];
        // Lower left, lower right, upper right, upper left.
        const float expect[4][5] = {{c.s0, c.t0, 0.6f, -2.4f, 0.5f},
                                    {c.s1, c.t0, 1.4f, -2.4f, 0.5f},
                                    {c.s1, c.t1, 1.4f, -1.6f, 0.5f},
                                    {c.s0, c.t1, 0.6f, -1.6f, 0.5f}};
        for (int v = 0; v < 4; ++v) {
            // Texture coordinates are whole texels over 256: exact in float.
            EXPECT_EQ(q[v].s, expect[v][0]) << c.ch << " corner " << v;
            EXPECT_EQ(q[v].t, expect[v][1]) << c.ch << " corner " << v;
            EXPECT_FLOAT_EQ(q[v].x, expect[v][2]) << c.ch << " corner " << v;
            EXPECT_FLOAT_EQ(q[v].y, expect[v][3]) << c.ch << " corner " << v;
            EXPECT_EQ(q[v].z, expect[v][4]) << c.ch << " corner " << v;
        }
    }
}

TEST_F(RecordedGlyphs, CharactersWithoutGlyphDrawNothing) {
    for (char ch : {' ', '0', '9', 'a', 'z', '\0', ',', '\xC9'}) {
        EXPECT_EQ(TextureFont::drawGlyph(ch, 0.0f, 0.0f, 0.0f, 1.0f), kNoGlyph)
            << static_cast<int>(ch);
    }
    EXPECT_TRUE(recorded.empty());
}

TEST_F(RecordedGlyphs, StringAdvancesOneSizePerCharacterGlyphOrNot) {
    TextureFont::drawString("A b.C 1!", -3.0f, 0.25f, 0.0f, 0.5f);
    // Glyphs: 'A' at 0, '.' at 3, 'C' at 4, '!' at 7 characters from the start.
    const int positions[] = {0, 3, 4, 7};
    ASSERT_EQ(recorded.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const float centre = 0.5f * (recorded[i][0].x + recorded[i][1].x);
        EXPECT_FLOAT_EQ(centre, -3.0f + 0.5f * positions[i]) << "glyph " << i;
        EXPECT_FLOAT_EQ(recorded[i][1].x - recorded[i][0].x, 0.5f);
    }
}

TEST(AttractLayout, LinesAreCentredOnTheWell) {
    EXPECT_FLOAT_EQ(centredLineX(kCoinLine.size(), 0.4f), -4.35f);
    EXPECT_FLOAT_EQ(centredLineX(kCreditLine1.size(), 0.4f), -5.15f);
    for (std::string_view line : {kCreditLine1, kCreditLine2, kCoinLine}) {
        const float first = centredLineX(line.size(), 0.4f);
        const float last = first + 0.4f * static_cast<float>(line.size() - 1);
        EXPECT_NEAR(0.5f * (first + last), -1.75f, 1e-5f) << line;
        // Every character of the credits and the coin line has a glyph or
        // is a space.
        for (char ch : line) {
            EXPECT_TRUE(ch == ' ' || TextureFont::glyphIndex(ch) != kNoGlyph) << line;
        }
        // The line stays inside the well, between its walls at -6.5 and 3.
        EXPECT_GE(first - 0.2f, -6.5f) << line;
        EXPECT_LE(last + 0.2f, 3.0f) << line;
    }
}

TEST(AttractTiming, TitlePhaseWrapsWithinZeroToPi) {
    EXPECT_NEAR(advanceTitlePhase(3.12), 3.15 - std::numbers::pi, 1e-12);
    EXPECT_NEAR(advanceTitlePhase(0.0), 0.03, 1e-12);
    // A phase that lands on pi exactly is not past it and stays.
    double before = std::numbers::pi - 0.03;
    while (before + 0.03 < std::numbers::pi) {
        before = std::nextafter(before, 4.0);
    }
    while (before + 0.03 > std::numbers::pi) {
        before = std::nextafter(before, 0.0);
    }
    ASSERT_EQ(before + 0.03, std::numbers::pi);
    EXPECT_EQ(advanceTitlePhase(before), std::numbers::pi);
    EXPECT_NEAR(advanceTitlePhase(std::numbers::pi), 0.03, 1e-12);
}

TEST(AttractTiming, NeighbouringLettersWrapBelowZeroAndStayOnTheFloor) {
    const double second = nextLetterPhase(0.02);
    EXPECT_NEAR(second, 0.02 - 0.05 + std::numbers::pi, 1e-12);
    EXPECT_NEAR(nextLetterPhase(0.05), 0.0, 1e-12);
    EXPECT_NEAR(titleLetterY(0.02), 2.04, 0.001);
    EXPECT_NEAR(titleLetterY(second), 2.06, 0.001);
    EXPECT_NEAR(titleLetterY(std::numbers::pi / 2), 4.0, 1e-12);
    // Any phase reached from the start stays in [0, pi]: letters bounce
    // between 2 and 4 and never dip below the floor.
    double p = 0.0;
    for (int frame = 0; frame < 1000; ++frame) {
        double letter = p;
        for (int i = 0; i < 7; ++i) {
            ASSERT_GE(letter, 0.0);
            ASSERT_LE(letter, std::numbers::pi);
            letter = nextLetterPhase(letter);
        }
        p = advanceTitlePhase(p);
    }
}

} // namespace

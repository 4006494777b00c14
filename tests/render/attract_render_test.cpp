// The attract screen drawn offscreen (OSMesa, 800 x 600) through the game's
// own frame: where the glyphs land, their colours, the dark rim and the
// blinking coin line. Glyph squares are also recorded to check what is drawn
// frame by frame.
#include "game/game.h"
#include "render/attract_screen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"
#include "render/texture_font.h"

#include "assets/resources.h"

#include "offscreen.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = OffscreenContext::kWidth, kHeight = OffscreenContext::kHeight;

using Rgb = Colour;
bool isBlack(Rgb c) {
    return near(c, {0, 0, 0}, 8);
}
// The background panel, (0, 0, 0.3).
bool isBackground(Rgb c) {
    return near(c, {0, 0, 77}, 2);
}
bool isRim(Rgb c) {
    return c.r <= 10 && c.g <= 10 && c.b < 70;
}
// The atlas shades run from E7C6E7 to 630042: red and blue well above green.
bool isPink(Rgb c) {
    return c.r >= 90 && c.r >= c.g + 30 && c.b >= c.g + 30;
}

// One texel of a glyph whose eight neighbours have its colour, so linear
// filtering anywhere near its centre gives exactly that colour.
struct Texel {
    int column, row; // within the glyph's 31 x 33 area, row 0 at the top
    Rgb colour;
};

Rgb atlasTexel(int glyph, int column, int row) {
    const EmbeddedResource atlas = findResource(kFontAtlasResource);
    const int x = (glyph % 8) * 32 + column, y = (glyph / 8) * 34 + row;
    const int height = atlas.data[22] | (atlas.data[23] << 8); // bottom-up rows
    const std::uint8_t* p = atlas.data + 54 + (height - 1 - y) * 768 + 3 * x;
    return {p[2], p[1], p[0]};
}

std::vector<Texel> interiorTexels(int glyph) {
    std::vector<Texel> out;
    for (int row = 1; row < 32; ++row) {
        for (int column = 1; column < 30; ++column) {
            const Rgb c = atlasTexel(glyph, column, row);
            bool uniform = !isBlack(c);
            for (int dy = -1; dy <= 1 && uniform; ++dy) {
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    uniform = near(atlasTexel(glyph, column + dx, row + dy), c, 0);
                }
            }
            if (uniform) {
                out.push_back({column, row, c});
            }
        }
    }
    return out;
}

std::vector<GlyphQuad> recorded;
void record(const GlyphQuad& quad) {
    recorded.push_back(quad);
}

class AttractScreen : public OffscreenSuite {
  protected:
    void SetUp() override {
        resetProgramState();
        resetGame();
        attract() = AttractState{};
        recorded.clear();
    }
    void TearDown() override { bindGlyphSink(nullptr); }

    // The GL drawer's animation.
    static AttractState& attract() { return glFrameDrawer().attract(); }

    // Draws one whole frame as the window does on a timer tick and reads it.
    void frame() {
        drawGameFrame();
        pixels_ = gl->readPixels();
    }
    Rgb pixel(int x, int y) const {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
            return {-1000, -1000, -1000};
        }
        const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The pixel under a world point seen through the camera.
    Rgb pixelAt(double x, double y, double z, int dy = 0) const {
        const WindowPoint p = project(x, y, z);
        return pixel(p.x, p.y + dy);
    }
    // Counts the interior texels of `ch`'s glyph, drawn centred on (x, y, z)
    // with side `size`, whose pixel shows the texel's colour.
    // Texels from column `columns` on are left out: the next title letter's
    // black copy, drawn later, may cover them.
    int texelsShown(char ch, double x, double y, double z, double size, int* total,
                    int columns = 31) const {
        const std::vector<Texel> texels = interiorTexels(TextureFont::glyphIndex(ch));
        int shown = 0;
        *total = 0;
        for (const Texel& t : texels) {
            if (t.column >= columns) {
                continue;
            }
            ++*total;
            const double wx = x - size / 2 + (t.column + 0.5) / 31.0 * size;
            const double wy = y + size / 2 - (t.row + 0.5) / 33.0 * size;
            shown += near(pixelAt(wx, wy, z), t.colour, 3);
        }
        return shown;
    }

    std::vector<std::uint8_t> pixels_;
};

// Phase of each title letter for a given phase of the first.
std::vector<double> letterPhases(double first) {
    std::vector<double> phases;
    for (std::size_t i = 0; i < kTitleText.size(); ++i) {
        phases.push_back(first);
        first = nextLetterPhase(first);
    }
    return phases;
}

TEST_F(AttractScreen, TitleLettersShowAtTheirPlacesAndHeightsInAtlasColours) {
    attract().titlePhase = 1.0; // letters spread over the bounce
    const std::vector<double> phases = letterPhases(1.0);
    frame();
    for (std::size_t i = 0; i < kTitleText.size(); ++i) {
        const double x = -4.1 + 0.8 * static_cast<double>(i);
        const double y = 2.0 * (std::sin(phases[i]) + 1.0);
        const int columns = i + 1 < kTitleText.size() ? 22 : 31;
        int total = 0;
        const int shown = texelsShown(kTitleText[i], x, y, 1.0, 0.8, &total, columns);
        EXPECT_GT(total, 15) << kTitleText[i];
        EXPECT_EQ(shown, total) << "letter " << i << " '" << kTitleText[i] << "'";
        // Half a size higher it does not match: the letter is at its height.
        EXPECT_LT(texelsShown(kTitleText[i], x, y + 0.4, 1.0, 0.8, &total, columns), total / 2)
            << "letter " << i;
    }
}

TEST_F(AttractScreen, TitleLettersHaveADarkRimOnTheBackground) {
    frame(); // phase 0: every letter near the floor, y about 2
    for (std::size_t i = 0; i < kTitleText.size(); ++i) {
        const double x = -4.1 + 0.8 * static_cast<double>(i);
        // Walk down the column through the letter's centre from high above
        // it: background, then the black copy's rim, then the glyph.
        const int top = 5; // world units, well above the letters
        const WindowPoint start = project(x, top, 1.0);
        const int column = start.x;
        int py = start.y;
        ASSERT_TRUE(isBackground(pixel(column, py))) << "letter " << i;
        while (py > 0 && isBackground(pixel(column, py))) {
            --py;
        }
        // The rim: black, or black blended into the background at its edge.
        int rim = 0;
        while (py > 0 && isRim(pixel(column, py))) {
            ++rim;
            --py;
        }
        EXPECT_GE(rim, 2) << "letter " << i;
        EXPECT_LE(rim, 12) << "letter " << i;
        // Then the letter itself, pink; a step in, past its blended edge.
        const Rgb glyph = pixel(column, py - 2);
        EXPECT_TRUE(isPink(glyph))
            << "letter " << i << ": " << glyph.r << " " << glyph.g << " " << glyph.b;
    }
}

TEST_F(AttractScreen, CoinLineShowsInFrameOneAndIsGoneInFrame62) {
    frame();
    int total = 0;
    EXPECT_EQ(texelsShown('I', -4.35, -2.2, 0.0, 0.4, &total), total);
    EXPECT_GT(total, 20);
    // The credit line stays.
    EXPECT_EQ(texelsShown('A', -5.15, 0.0, 0.0, 0.4, &total), total);
    for (int f = 2; f <= 62; ++f) {
        frame();
    }
    EXPECT_EQ(texelsShown('I', -4.35, -2.2, 0.0, 0.4, &total), 0);
    EXPECT_TRUE(isBackground(pixelAt(-4.35, -2.2, 0.0)));
    EXPECT_EQ(texelsShown('A', -5.15, 0.0, 0.0, 0.4, &total), total);
}

// Glyph squares recorded for one attract screen, with the GL context
// current so every other call is real.
struct Line {
    std::vector<int> glyphs;
    float left = 1e9f, right = -1e9f;
};
Line recordedLine(float y, float z) {
    Line line;
    for (const GlyphQuad& q : recorded) {
        if (std::abs(q[0].y + q[2].y - 2 * y) < 1e-4f && q[0].z == z) {
            line.left = std::min(line.left, q[0].x);
            line.right = std::max(line.right, q[1].x);
            line.glyphs.push_back(static_cast<int>(std::lround(q[0].s * 8)) +
                                  8 * static_cast<int>(std::lround((1.0f - q[2].t) / 0.1328125f)));
        }
    }
    return line;
}
std::vector<int> glyphsOf(std::string_view text) {
    std::vector<int> out;
    for (char ch : text) {
        if (TextureFont::glyphIndex(ch) != kNoGlyph) {
            out.push_back(TextureFont::glyphIndex(ch));
        }
    }
    return out;
}

TEST_F(AttractScreen, LinesAreDrawnBlackThenWhiteCentredOnTheWell) {
    bindGlyphSink(record);
    glFrameDrawer().drawAttractScreen();
    struct Case {
        std::string_view text;
        float y;
    };
    for (const Case& c :
         {Case{kCreditLine1, 0.0f}, Case{kCreditLine2, -0.8f}, Case{kCoinLine, -2.2f}}) {
        for (float z : {0.5f, 0.0f}) {
            const Line line = recordedLine(c.y, z);
            EXPECT_EQ(line.glyphs, glyphsOf(c.text)) << c.text << " z " << z;
            EXPECT_NEAR(0.5f * (line.left + line.right), -1.75f, 1e-4f) << c.text;
            EXPECT_NEAR(line.right - line.left, 0.4f * c.text.size(), 1e-4f) << c.text;
        }
    }
    // The frame's starting state is back: no texturing, no blending, depth on.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

std::vector<int> textGlyphsOf(std::string_view text) {
    std::vector<int> out;
    for (char ch : text) {
        if (TextureFont::textGlyphIndex(ch) != kNoTextGlyph) {
            out.push_back(TextureFont::textGlyphIndex(ch));
        }
    }
    return out;
}

TEST_F(AttractScreen, TheShellsTextShowsBetweenTheLinesAndInTwoColumnsInsideTheWell) {
    AttractText text;
    text.lastGame = "SCORE 1234567 RANK 10";
    text.table = {" 1. 1234567", " 2. 980", " 3. 77", " 4. 60", " 5. 9", " 6. 8", " 7. 1"};
    setAttractText(text);
    bindGlyphSink(record);
    glFrameDrawer().drawAttractScreen();
    setAttractText({});

    for (float z : {0.5f, 0.0f}) {
        SCOPED_TRACE(z);
        // The last game's line, digits and all, centred between the second
        // credit line (down to y = -1.0) and the coin line (from -2.0).
        const Line last = recordedLine(-1.5f, z);
        EXPECT_EQ(last.glyphs, textGlyphsOf(text.lastGame));
        EXPECT_NEAR(0.5f * (last.left + last.right), -1.75f, 1e-4f);
        // Rows 1-5 on the left, 6 and 7 beside rows 1 and 2, all below the
        // coin line (down to -2.4) and inside the walls (x -6.5..3) and
        // above the floor (y -5).
        for (std::size_t row = 0; row < 5; ++row) {
            const float y = -2.85f - 0.45f * static_cast<float>(row);
            const Line line = recordedLine(y, z);
            std::vector<int> expected = textGlyphsOf(text.table[row]);
            if (row + 5 < text.table.size()) {
                const std::vector<int> right = textGlyphsOf(text.table[row + 5]);
                expected.insert(expected.end(), right.begin(), right.end());
            }
            EXPECT_EQ(line.glyphs, expected) << "row " << row;
            EXPECT_GE(line.left, -6.5f);
            EXPECT_LE(line.right, 3.0f);
            EXPECT_LT(y + 0.175f, -2.4f);
            EXPECT_GT(y - 0.175f, -5.0f);
        }
    }
    // The two columns' scores start at the same offset: the ranks are
    // right-aligned in both.
    float leftColumn = 1e9f, rightColumn = 1e9f;
    for (const GlyphQuad& q : recorded) {
        if (std::abs(q[0].y + q[2].y + 2 * 2.85f) < 1e-4f && q[0].z == 0.0f) {
            (q[0].x < -1.75f ? leftColumn : rightColumn) =
                std::min(q[0].x < -1.75f ? leftColumn : rightColumn, q[0].x);
        }
    }
    EXPECT_NEAR(rightColumn - leftColumn, 0.35f * 9 + 1.0f, 1e-4f);
}

TEST_F(AttractScreen, DigitsSampleTheirOwnCellsBelowTheCapitals) {
    bindGlyphSink(record);
    TextureFont::drawText("0789", 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(recorded.size(), 4u);
    // '0' in the fifth row after the '!', '7' to '9' starting the sixth.
    const int cells[][2] = {{1, 4}, {0, 5}, {1, 5}, {2, 5}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(recorded[i][0].s, cells[i][0] * 0.125f);
        EXPECT_FLOAT_EQ(recorded[i][2].t, 1.0f - cells[i][1] * 0.1328125f);
        EXPECT_FLOAT_EQ(recorded[i][0].t, 1.0f - cells[i][1] * 0.1328125f - 0.12890625f);
    }
    // The title's and the credits' font has no digits, as before.
    EXPECT_EQ(TextureFont::drawGlyph('0', 0.0f, 0.0f, 0.0f, 1.0f), kNoGlyph);
    EXPECT_EQ(recorded.size(), 4u);
}

TEST_F(AttractScreen, TitleUsesOnePhasePerLetterAndMovesTheWaveOn) {
    attract().titlePhase = 0.02;
    bindGlyphSink(record);
    glFrameDrawer().drawAttractScreen();
    ASSERT_GE(recorded.size(), 14u);
    for (std::size_t i = 0; i < kTitleText.size(); ++i) {
        const GlyphQuad& black = recorded[2 * i];
        const GlyphQuad& white = recorded[2 * i + 1];
        EXPECT_EQ(black[0].z, 1.5f);
        EXPECT_EQ(white[0].z, 1.0f);
        EXPECT_NEAR(0.5f * (white[0].x + white[1].x), -4.1f + 0.8f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(white[1].x - white[0].x, 0.8f, 1e-5f);
        EXPECT_EQ(white[0].s, black[0].s);
        EXPECT_EQ(white[0].y, black[0].y);
    }
    // The first letter sits at phase 0.02, the second wrapped to 3.1116:
    // both near the floor.
    EXPECT_NEAR(0.5f * (recorded[1][0].y + recorded[1][2].y), 2.04f, 0.001f);
    EXPECT_NEAR(0.5f * (recorded[3][0].y + recorded[3][2].y), 2.06f, 0.001f);
    EXPECT_NEAR(attract().titlePhase, 0.05, 1e-12);
}

// Whether the coin line was among the glyphs recorded since the last clear.
bool coinLineDrawn() {
    return !recordedLine(-2.2f, 0.0f).glyphs.empty();
}

TEST_F(AttractScreen, CoinLineBlinksEvery61AttractFrames) {
    bindGlyphSink(record);
    for (int f = 1; f <= 250; ++f) {
        recorded.clear();
        drawGameFrame();
        const bool expected = f <= 61 || (f >= 123 && f <= 183) || f >= 245;
        ASSERT_EQ(coinLineDrawn(), expected) << "attract frame " << f;
        // The black copy comes and goes with it.
        ASSERT_EQ(!recordedLine(-2.2f, 0.5f).glyphs.empty(), expected) << "attract frame " << f;
    }
}

TEST_F(AttractScreen, AnimationStandsStillDuringAGameAndCarriesOnAfter) {
    bindGlyphSink(record);
    for (int f = 1; f <= 50; ++f) {
        drawGameFrame();
    }
    KeyState[kVkF1] = 1; // read after this (attract) frame is drawn
    drawGameFrame();
    KeyState[kVkF1] = 0;
    ASSERT_TRUE(game.playing);
    const AttractState before = attract();
    recorded.clear();
    for (int f = 0; f < 100; ++f) {
        drawGameFrame();
    }
    ASSERT_TRUE(game.playing);
    EXPECT_TRUE(recorded.empty()) << "texture glyphs drawn during play";
    EXPECT_EQ(attract().titlePhase, before.titlePhase);
    EXPECT_EQ(attract().blinkCounter, before.blinkCounter);
    EXPECT_EQ(attract().blinkOn, before.blinkOn);

    KeyState[kVkEscape] = 1;
    drawGameFrame(); // the last played frame; the game ends after it
    KeyState[kVkEscape] = 0;
    ASSERT_FALSE(game.playing);
    // 51 attract frames so far: the 52nd is drawn now, continuing the count.
    drawGameFrame();
    EXPECT_NEAR(attract().titlePhase, advanceTitlePhase(before.titlePhase), 1e-12);
    EXPECT_EQ(attract().blinkCounter, before.blinkCounter - 1);
    EXPECT_EQ(attract().blinkCounter, 60 - 52);
    EXPECT_TRUE(attract().blinkOn);
}

} // namespace

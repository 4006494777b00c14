/*
 * Draws text as straight segments through wide_lines, from per-character segment lists kept in a
 * table indexed by character code. glyph() maps a character to its list, drawGlyph() turns one
 * list into a single GL_LINES batch on the plane z = 0, and drawStringScaled() walks a string,
 * moving right by each glyph's width plus one unit. The pause notice and the score panel are also
 * defined here; each sets the line width and colour before every string, because glyphs take
 * whatever is current when they are drawn.
 */
#include "render/stroke_font.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "render/gl_frame_drawer.h"
#include "render/wide_lines.h"

namespace {

// A short alias so the tables stay readable; endsList() accepts any value at or below kEndBelow as
// the end, not only this one.
constexpr float E = StrokeFont::kEnd;

// One list per character code 33..90, segments as (X1, Y1, X2, Y2).
constexpr float kExclamation[] = {0, 0, 0, 3, 0, 3.5f, 0, 4, E};
constexpr float kQuote[] = {0, 0, 0, 1, 2, 0, 2, 1, E};
constexpr float kHash[] = {1, 0, 1, 4, 3, 0, 3, 4, 0, 1, 4, 1, 0, 3, 4, 3, E};
constexpr float kEmpty[] = {E};
constexpr float kApostrophe[] = {0, 0, 0, 1, E};
constexpr float kOpenParen[] = {1, 0, 0, 1, 0, 1, 0, 3, 0, 3, 1, 4, E};
constexpr float kCloseParen[] = {0, 0, 1, 1, 1, 1, 1, 3, 1, 3, 0, 4, E};
constexpr float kStar[] = {0, 2, 2, 2, 0.6f, 1, 1.4f, 3, 1.4f, 1, 0.6f, 3, E};
constexpr float kPlus[] = {0, 2, 2, 2, 1, 1, 1, 3, E};
constexpr float kComma[] = {1, 3.5f, 0, 4, E};
constexpr float kMinus[] = {0, 2, 2, 2, E};
constexpr float kPeriod[] = {0, 3.5f, 0,    4,    0,    4, 0.5f, 4, 0.5f,
                             4, 0.5f, 3.5f, 0.5f, 3.5f, 0, 3.5f, E};
constexpr float kSlash[] = {4, 0, 0, 4, E};
constexpr float k0[] = {0, 0, 4, 0, 4, 0, 4, 4, 4, 4, 0, 4, 0, 4, 0, 0, 4, 0, 0, 4, E};
constexpr float k1[] = {0, 1, 2, 0, 2, 0, 2, 4, 0, 4, 3, 4, E};
constexpr float k2[] = {0, 0, 4, 0, 4, 0, 4, 1, 4, 1, 0, 3, 0, 3, 0, 4, 0, 4, 4, 4, E};
constexpr float k3[] = {0, 0, 4, 0, 4, 0, 4, 4, 2, 2, 4, 2, 0, 4, 4, 4, E};
constexpr float k4[] = {4, 0, 0, 2, 4, 0, 4, 4, 0, 2, 4, 2, E};
constexpr float k5[] = {0, 0, 4, 0, 0, 0, 0, 2, 0, 2, 4, 2, 4, 2, 4, 4, 4, 4, 0, 4, E};
constexpr float k6[] = {4, 0, 0, 0, 0, 0, 0, 4, 0, 2, 4, 2, 4, 2, 4, 4, 4, 4, 0, 4, E};
constexpr float k7[] = {0, 0, 4, 0, 4, 0, 0, 4, E};
constexpr float k8[] = {0, 0, 4, 0, 4, 0, 4, 4, 4, 4, 0, 4, 0, 4, 0, 0, 0, 2, 4, 2, E};
constexpr float k9[] = {0, 0, 4, 0, 4, 0, 4, 4, 4, 4, 0, 4, 0, 0, 0, 2, 0, 2, 4, 2, E};
constexpr float kColon[] = {0, 1, 0, 1.5f, 0, 2.5f, 0, 3, E};
// Our own: the colon's dots with a tail sweeping down to the left.
constexpr float kSemicolon[] = {0.5f, 1, 0.5f, 1.5f, 0.5f, 2.5f, 0.5f, 3, 0.5f, 3, 0, 4, E};
constexpr float kLess[] = {2, 1, 0, 2, 0, 2, 2, 3, E};
constexpr float kEquals[] = {0, 1.5f, 2, 1.5f, 0, 2.5f, 2, 2.5f, E};
constexpr float kGreater[] = {0, 1, 2, 2, 2, 2, 0, 3, E};
constexpr float kA[] = {2, 0, 0, 4, 2, 0, 4, 4, 1, 2, 3, 2, E};
constexpr float kB[] = {0, 0, 3, 0, 3, 0, 3, 2, 0, 0, 0, 4, 0, 2, 4, 2, 4, 2, 4, 4, 4, 4, 0, 4, E};
constexpr float kC[] = {1, 0, 3, 0, 3, 0, 4, 1, 1, 0, 0, 1, 0, 1, 0,
                        3, 0, 3, 1, 4, 1, 4, 3, 4, 3, 4, 4, 3, E};
constexpr float kD[] = {0, 0, 3, 0, 3, 0, 4, 1, 4, 1, 4, 3, 4, 3, 3, 4, 3, 4, 0, 4, 0, 4, 0, 0, E};
constexpr float kE[] = {0, 0, 0, 4, 0, 0, 4, 0, 0, 4, 4, 4, 0, 2, 2, 2, E};
constexpr float kF[] = {0, 0, 0, 4, 0, 0, 4, 0, 0, 2, 2, 2, E};
constexpr float kG[] = {0, 1, 1, 0, 1, 0, 3, 0, 3, 0, 4, 1, 0, 1, 0, 3, 0, 3, 1,
                        4, 1, 4, 3, 4, 3, 4, 4, 3, 4, 3, 4, 2, 4, 2, 3, 2, E};
constexpr float kH[] = {0, 0, 0, 4, 4, 0, 4, 4, 0, 2, 4, 2, E};
constexpr float kI[] = {0, 0, 2, 0, 1, 0, 1, 4, 0, 4, 2, 4, E};
constexpr float kJ[] = {0, 3, 1, 4, 1, 4, 2, 4, 2, 4, 3, 3, 3, 3, 3, 0, 2, 0, 4, 0, E};
constexpr float kK[] = {0, 0, 0, 4, 0, 2, 4, 0, 0, 2, 4, 4, E};
constexpr float kL[] = {0, 0, 0, 4, 0, 4, 4, 4, 4, 4, 4, 3, E};
constexpr float kM[] = {0, 0, 0, 4, 0, 0, 2, 2, 2, 2, 4, 0, 4, 0, 4, 4, E};
constexpr float kN[] = {0, 0, 0, 4, 0, 0, 4, 4, 4, 4, 4, 0, E};
constexpr float kO[] = {0, 1, 1, 0, 1, 0, 3, 0, 3, 0, 4, 1, 4, 1, 4, 3, 4,
                        3, 3, 4, 3, 4, 1, 4, 1, 4, 0, 3, 0, 3, 0, 1, E};
constexpr float kP[] = {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 4, 2, 4, 2, 0, 2, E};
constexpr float kQ[] = {0, 1, 1, 0, 1, 0, 3, 0, 3, 0, 4, 1, 4, 1, 4, 3, 4, 3, 3,
                        4, 3, 4, 1, 4, 1, 4, 0, 3, 0, 3, 0, 1, 4, 4, 3, 3, E};
constexpr float kR[] = {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 4, 2, 4, 2, 0, 2, 1, 2, 4, 4, E};
constexpr float kS[] = {0, 1, 1, 0, 1, 0, 3, 0, 3, 0, 4, 1, 0, 1, 0, 2, 0, 2, 4,
                        2, 4, 2, 4, 3, 4, 3, 3, 4, 3, 4, 1, 4, 1, 4, 0, 3, E};
constexpr float kT[] = {0, 0, 4, 0, 2, 0, 2, 4, 0, 0, 0, 1, 4, 0, 4, 1, E};
constexpr float kU[] = {0, 0, 0, 3, 0, 3, 1, 4, 1, 4, 3, 4, 3, 4, 4, 3, 4, 3, 4, 0, E};
constexpr float kV[] = {0, 0, 2, 4, 2, 4, 4, 0, E};
constexpr float kW[] = {0, 0, 1, 4, 1, 4, 2, 3, 2, 3, 3, 4, 3, 4, 4, 0, E};
constexpr float kX[] = {0, 0, 4, 4, 4, 0, 0, 4, E};
constexpr float kY[] = {0, 0, 2, 2, 2, 2, 2, 4, 2, 2, 4, 0, E};
constexpr float kZ[] = {0, 0, 4, 0, 4, 0, 0, 4, 0, 4, 4, 4, E};

// The space takes slot 0, so that a code's slot is simply code − 32; glyph() never reads that slot
// because it rejects 32.
constexpr char kFirstCode = 32;
constexpr char kLastCode = 90;

// Indexed by code - 32; the space has no list.
constexpr const float* kGlyphs[kLastCode - kFirstCode + 1] = {
    nullptr,     kExclamation, kQuote,  kHash,    kEmpty, kEmpty,  kEmpty, kApostrophe, kOpenParen,
    kCloseParen, kStar,        kPlus,   kComma,   kMinus, kPeriod, kSlash, k0,          k1,
    k2,          k3,           k4,      k5,       k6,     k7,      k8,     k9,          kColon,
    kSemicolon,  kLess,        kEquals, kGreater, kEmpty, kEmpty,  kA,     kB,          kC,
    kD,          kE,           kF,      kG,       kH,     kI,      kJ,     kK,          kL,
    kM,          kN,           kO,      kP,       kQ,     kR,      kS,     kT,          kU,
    kV,          kW,           kX,      kY,       kZ,
};

// Only the first value of each step of four is tested, so the end marker must sit where the next
// X1 would.
bool endsList(const float* entry) {
    return entry[0] <= StrokeFont::kEndBelow;
}

// A help line's start in panel units, set by hand for each line and drawn at size 0.05.
struct HelpLine {
    const char* text;
    float x, y;
};
constexpr HelpLine kHelpLines[] = {
    {"F1 STARTS GAME", 4.6f, -1.0f},  {"F12 QUITS", 5.15f, -1.4f},
    {"USE CURSOR KEYS", 4.5f, -2.0f}, {"TO CONTROL", 5.05f, -2.4f},
    {"ESC TERMINATES", 4.6f, -3.0f},
};

} // namespace

// Rejecting 32 with `<=` keeps the space out of the table lookup; drawGlyph() handles the space
// before calling this.
const float* StrokeFont::glyph(char ch) {
    // Codes of 128 and above are negative as a signed char and fall below 32.
    if (ch <= kFirstCode || ch > kLastCode) {
        return nullptr;
    }
    return kGlyphs[ch - kFirstCode];
}

// The result feeds drawStringScaled()'s advance, so a space moves the pen 2·sx, and a missing or
// empty glyph moves it sx.
float StrokeFont::drawGlyph(char ch, float x, float y, float sx, float sy) {
    if (ch == ' ') {
        return 1.0f;
    }
    const float* segment = glyph(ch);
    if (segment == nullptr || endsList(segment)) {
        return 0.0f;
    }
    // The width is the largest X of any endpoint, with the glyph's left edge taken as X 0; a glyph
    // reaching X 4 is 4 wide.
    float width = 0.0f;
    // One begin/end per glyph; wide_lines decides at begin(), from the width set at that moment,
    // whether these segments become quads.
    wide_lines::begin(GL_LINES);
    for (; !endsList(segment); segment += 4) {
        width = std::max(width, segment[0]);
        width = std::max(width, segment[2]);
        // Grid Y is flipped so that the baseline (Y 4) lands on y. With sy 0.1, a point at Y 0
        // goes to y + 0.4.
        wide_lines::vertex(x + sx * segment[0], y + sy * (4.0f - segment[1]), 0.0f);
        wide_lines::vertex(x + sx * segment[2], y + sy * (4.0f - segment[3]), 0.0f);
    }
    wide_lines::end();
    return width;
}

void StrokeFont::drawString(const char* text, float x, float y, float size) {
    drawStringScaled(text, x, y, size, size);
}

// With sx 0.1, a glyph 4 wide moves x on by 0.5, and a space by 0.2.
void StrokeFont::drawStringScaled(const char* text, float x, float y, float sx, float sy) {
    for (; *text != '\0'; ++text) {
        const float width = drawGlyph(*text, x, y, sx, sy);
        x += sx * (width + 1.0f);
    }
}

// The larger, wider title is drawn first, then the smaller hint at width 1, which is also what the
// help text expects.
void GlFrameDrawer::drawPauseNotice() {
    wide_lines::setWidth(2.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    StrokeFont::drawString("PAUSED", 4.72f, 0.6f, 0.1f);
    wide_lines::setWidth(1.0f);
    glColor3f(0.8f, 0.7f, 0.6f);
    StrokeFont::drawString("P RESUMES", 5.1f, -0.1f, 0.05f);
}

// sizeof text is 12, so 42 gives "000042", −7 gives "-00007", and INT32_MIN's eleven characters
// still fit with the terminator.
void formatScore(std::int32_t score, char (&text)[kScoreTextSize]) {
    std::snprintf(text, sizeof text, "%06d", static_cast<int>(score));
}

// The score goes first at width 2 in white, then the help lines at width 1; the width is left at 1
// afterwards.
void GlFrameDrawer::drawScorePanel(std::int32_t score) {
    wide_lines::setWidth(2.0f);
    char text[kScoreTextSize];
    formatScore(score, text);
    glColor3f(1.0f, 1.0f, 1.0f);
    StrokeFont::drawString(text, 4.76f, 2.0f, 0.1f);

    wide_lines::setWidth(1.0f);
    glColor3f(0.8f, 0.7f, 0.6f);
    for (const HelpLine& line : kHelpLines) {
        StrokeFont::drawString(line.text, line.x, line.y, 0.05f);
    }
}

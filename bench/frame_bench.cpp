// Cost of drawing a frame, offscreen with OSMesa at 800 x 600.
//
// Each scene is drawn twice over: by the game's own renderer and by a
// baseline, a minimal immediate-mode program that puts the same picture on
// the screen with the fewest calls it can (no functions, no table lookups, the
// text as one prepared segment list). The baseline is the floor: what GL must
// do for this picture. Our renderer should cost no more than a few percent
// above it. A third renderer, "batched", draws the same pixels with all faces
// in one GL_QUADS primitive and all outlines in one GL_LINES: not the call
// sequence the game must make (one cube after the other, faces, outline
// strip, depth edges), but it shows what that sequence itself costs.
//
//   derivar-frame-bench [frames]
//       CPU time per frame (process CPU, all llvmpipe threads included),
//       median and 99th percentile, for every scene and renderer.
//   derivar-frame-bench --count SCENE RENDERER FRAMES
//       Draws FRAMES frames of one scene with instruction collection on
//       only around them; run under
//       LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no
//       (bench/frame-instructions does that for every scene).
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/osmesa.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "render/attract_screen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"
#include "render/stroke_font.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// ---------------------------------------------------------------------------
// Game states of the scenes. Every frame starts from the saved state again, so
// the thousandth frame draws what the first did.

Board fullBoard() {
    Board board{};
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            board[boardIndex(column, row)] = static_cast<std::uint8_t>(1 + (column + row) % 6);
        }
    }
    return board;
}

// The lower half of the well in a ragged stack with gaps, as in the middle of
// a game, a piece falling above it and a three-digit score.
GameState midGame() {
    GameState state{};
    for (int column = 0; column < kColumns; ++column) {
        const int height = 4 + (column * 7) % 6;
        for (int row = kRows - height; row < kRows; ++row) {
            if ((row + column) % 5 != 0) {
                state.board[boardIndex(column, row)] =
                    static_cast<std::uint8_t>(1 + (row * 3 + column) % 6);
            }
        }
    }
    state.playing = true;
    state.pendingRow = -1;
    state.score = 347;
    state.speed = 0.075f;
    state.piece = FallingPiece{0.4f, 4, 3, 5, 4, 1};
    return state;
}

// ---------------------------------------------------------------------------
// The game's renderer.

// Draws the play field as the game does in a frame without a falling piece:
// the frame's start, then the drawer calls of the frame routine.
void drawFieldFrame(const Board& board, std::int32_t score) {
    beginFrame();
    FrameDrawer& drawer = glFrameDrawer();
    drawer.drawWell();
    drawer.drawBoard(board);
    drawer.drawScorePanel(score);
}

// A whole frame as the window makes it: the game's frame routine on
// `state`, then drawFrame() of what it showed.
void drawGameFrame(const GameState& state) {
    game = state;
    FramePicture picture;
    gameFrame(picture);
    drawFrame(picture, false);
}

// ---------------------------------------------------------------------------
// The baseline: the same picture in straight-line immediate mode.

struct Segment {
    float x1, y1, x2, y2;
};

// The panel's text as world-space segments, worked out once.
struct PanelText {
    std::vector<Segment> score;
    std::vector<Segment> help;
};

void appendText(std::vector<Segment>& out, const char* text, float x, float y, float size) {
    for (; *text != '\0'; ++text) {
        float width = 0.0f;
        if (*text == ' ') {
            width = 1.0f;
        } else if (const float* s = StrokeFont::glyph(*text)) {
            for (; s[0] > StrokeFont::kEndBelow; s += 4) {
                width = std::max({width, s[0], s[2]});
                out.push_back({x + size * s[0], y + size * (4.0f - s[1]), x + size * s[2],
                               y + size * (4.0f - s[3])});
            }
        }
        x += size * (width + 1.0f);
    }
}

PanelText panelText(std::int32_t score) {
    PanelText text;
    char digits[kScoreTextSize];
    std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(score));
    appendText(text.score, digits, 4.76f, 2.0f, 0.1f);
    appendText(text.help, "F1 STARTS GAME", 4.6f, -1.0f, 0.05f);
    appendText(text.help, "F12 QUITS", 5.15f, -1.4f, 0.05f);
    appendText(text.help, "USE CURSOR KEYS", 4.5f, -2.0f, 0.05f);
    appendText(text.help, "TO CONTROL", 5.05f, -2.4f, 0.05f);
    appendText(text.help, "ESC TERMINATES", 4.6f, -3.0f, 0.05f);
    return text;
}

// Clear, camera, and the panel, walls and floor as quads; leaves the quad
// primitive open so a caller may add more faces to it.
void beginReferenceFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0, 0, 15, 0, 0, 0, 0, 1, 0);

    glColor3f(0.0f, 0.0f, 0.3f);
    glBegin(GL_QUADS);
    glVertex3f(-7.5f, 6.0f, -0.5f);
    glVertex3f(4.0f, 6.0f, -0.5f);
    glVertex3f(4.0f, -6.0f, -0.5f);
    glVertex3f(-7.5f, -6.0f, -0.5f);

    // Walls and floor: each box's six faces, shaded by orientation.
    const float boxes[3][4] = {
        {-7.5f, -6.0f, -6.6f, 6.0f}, {4.0f, -6.0f, 3.1f, 6.0f}, {-6.6f, -5.1f, 3.1f, -6.0f}};
    for (const auto& b : boxes) {
        const float x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3], z0 = -0.5f, z1 = 0.5f;
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x1, y0, z1),
            glVertex3f(x1, y0, z0);
        glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1),
            glVertex3f(x1, y1, z0);
        glColor3f(0.8f, 0.0f, 0.0f);
        glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1),
            glVertex3f(x0, y1, z0);
        glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1),
            glVertex3f(x1, y1, z0);
        glColor3f(0.9f, 0.0f, 0.0f);
        glVertex3f(x0, y0, z0), glVertex3f(x1, y0, z0), glVertex3f(x1, y1, z0),
            glVertex3f(x0, y1, z0);
        glVertex3f(x0, y0, z1), glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1),
            glVertex3f(x0, y1, z1);
    }
}

// The corners of a settled cell's box.
struct CellBox {
    float x0, y0, x1, y1;
    static constexpr float z0 = -0.5f, z1 = 0.5f;
};

// Calls `visit` with the box and colour value of every settled cell.
template <typename Visit>
void forEachCell(const Board& board, Visit visit) {
    for (int column = 0; column < kColumns; ++column) {
        const float x0 = -6.5f + 0.95f * column;
        for (int row = 0; row < kRows; ++row) {
            const std::uint8_t c = board[boardIndex(column, row)];
            if (c != 0) {
                const float y0 = 5.5f - 0.5f * row;
                visit(CellBox{x0, y0, x0 + 0.95f, y0 + 0.5f}, c);
            }
        }
    }
}

// A cell's six faces, inside an open quad primitive.
void cellFaces(const CellBox& b) {
    const float x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1, z0 = b.z0, z1 = b.z1;
    glVertex3f(x0, y1, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0), glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0), glVertex3f(x0, y1, z0);
    glVertex3f(x0, y0, z1), glVertex3f(x1, y0, z1), glVertex3f(x1, y0, z0), glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y1, z0), glVertex3f(x0, y0, z0);
    glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0);
}

void setCellColour(std::uint8_t c) {
    const Rgb& rgb = ColourTable[c % 7];
    glColor3f(rgb.r, rgb.g, rgb.b);
}

// The score and the help lines as two line primitives.
void panelLines(const PanelText& text) {
    glLineWidth(2.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (const Segment& s : text.score) {
        glVertex3f(s.x1, s.y1, 0.0f), glVertex3f(s.x2, s.y2, 0.0f);
    }
    glEnd();
    glLineWidth(1.0f);
    glColor3f(0.8f, 0.7f, 0.6f);
    glBegin(GL_LINES);
    for (const Segment& s : text.help) {
        glVertex3f(s.x1, s.y1, 0.0f), glVertex3f(s.x2, s.y2, 0.0f);
    }
    glEnd();
}

// The same picture as the game, with the same primitives: each cell its own
// quads, line strip and lines.
void baselineFrame(const Board& board, const PanelText& text) {
    beginReferenceFrame();
    glEnd();

    glLineWidth(3.0f);
    forEachCell(board, [](const CellBox& b, std::uint8_t c) {
        const float x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1, z0 = b.z0, z1 = b.z1;
        setCellColour(c);
        glBegin(GL_QUADS);
        cellFaces(b);
        glEnd();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        glVertex3f(x0, y1, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0);
        glVertex3f(x0, y0, z0), glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1);
        glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
        glVertex3f(x0, y1, z1);
        glEnd();
        glBegin(GL_LINES);
        glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1);
        glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1);
        glVertex3f(x1, y1, z0), glVertex3f(x1, y1, z1);
        glEnd();
    });

    panelLines(text);
}

// The well and panel as in the baseline; every cell's faces in one GL_QUADS
// primitive and every cell's twelve edges in one GL_LINES primitive.
void batchedFrame(const Board& board, const PanelText& text) {
    beginReferenceFrame();
    forEachCell(board, [](const CellBox& b, std::uint8_t c) {
        setCellColour(c);
        cellFaces(b);
    });
    glEnd();

    glLineWidth(3.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    forEachCell(board, [](const CellBox& b, std::uint8_t) {
        const float x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1, z0 = b.z0, z1 = b.z1;
        const float edges[12][6] = {
            {x0, y1, z0, x1, y1, z0}, {x1, y1, z0, x1, y0, z0}, {x1, y0, z0, x0, y0, z0},
            {x0, y0, z0, x0, y1, z0}, {x0, y1, z1, x1, y1, z1}, {x1, y1, z1, x1, y0, z1},
            {x1, y0, z1, x0, y0, z1}, {x0, y0, z1, x0, y1, z1}, {x0, y1, z0, x0, y1, z1},
            {x0, y0, z0, x0, y0, z1}, {x1, y0, z0, x1, y0, z1}, {x1, y1, z0, x1, y1, z1}};
        for (const auto& e : edges) {
            glVertex3f(e[0], e[1], e[2]), glVertex3f(e[3], e[4], e[5]);
        }
    });
    glEnd();

    panelLines(text);
}

// ---------------------------------------------------------------------------

struct Scene {
    const char* name;
    const char* renderer;
    std::function<void()> draw;
};

std::vector<Scene> scenes() {
    static const Board empty{};
    static const Board full = fullBoard();
    static const GameState mid = midGame();
    static const PanelText emptyText = panelText(0);
    static const PanelText midText = panelText(mid.score);
    static GameState attractEmpty = [] {
        GameState s{};
        s.pendingRow = -1;
        s.speed = 0.05f;
        return s;
    }();
    return {
        {"empty-well", "ours", [] { drawFieldFrame(empty, 0); }},
        {"empty-well", "baseline", [] { baselineFrame(empty, emptyText); }},
        {"full-board", "ours", [] { drawFieldFrame(full, 0); }},
        {"full-board", "baseline", [] { baselineFrame(full, emptyText); }},
        {"full-board", "batched", [] { batchedFrame(full, emptyText); }},
        {"mid-game", "ours", [] { drawGameFrame(mid); }},
        {"mid-board", "ours", [] { drawFieldFrame(mid.board, mid.score); }},
        {"mid-board", "baseline", [] { baselineFrame(mid.board, midText); }},
        {"attract", "ours", [] { drawGameFrame(attractEmpty); }},
    };
}

OSMesaContext makeContext(std::vector<std::uint8_t>& buffer) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    buffer.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (context == nullptr ||
        !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        std::fprintf(stderr, "derivar-frame-bench: no OSMesa context\n");
        std::exit(1);
    }
    setCreationSize(kWidth, kHeight);
    resizeScene(kWidth, kHeight);
    initScene();
    return context;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void drawOne(const Scene& scene) {
    scene.draw();
    glFinish();
}

void warmUp(const Scene& scene) {
    // The first frames compile llvmpipe's shaders for each new state.
    for (int i = 0; i < 5; ++i) {
        drawOne(scene);
    }
}

// Frames of all scenes are timed in turn, one of each per round, so that a
// change in the machine's load during the run falls on every scene alike.
int timeScenes(int frames) {
    const std::vector<Scene> all = scenes();
    for (const Scene& scene : all) {
        warmUp(scene);
    }
    std::vector<std::vector<double>> times(all.size());
    for (int i = 0; i < frames; ++i) {
        for (std::size_t s = 0; s < all.size(); ++s) {
            const double start = processCpuSeconds();
            drawOne(all[s]);
            times[s].push_back((processCpuSeconds() - start) * 1e3);
        }
    }
    std::printf("%-11s %-9s %8s %12s %12s\n", "scene", "renderer", "frames", "median ms", "p99 ms");
    for (std::size_t s = 0; s < all.size(); ++s) {
        std::vector<double>& t = times[s];
        std::sort(t.begin(), t.end());
        const double median = t[t.size() / 2];
        const double p99 = t[std::min(t.size() - 1, t.size() * 99 / 100)];
        std::printf("%-11s %-9s %8d %12.3f %12.3f\n", all[s].name, all[s].renderer, frames, median,
                    p99);
    }
    return 0;
}

int countScene(const char* name, const char* renderer, int frames) {
    for (const Scene& scene : scenes()) {
        if (std::strcmp(scene.name, name) == 0 && std::strcmp(scene.renderer, renderer) == 0) {
            warmUp(scene);
            CALLGRIND_TOGGLE_COLLECT;
            for (int i = 0; i < frames; ++i) {
                drawOne(scene);
            }
            CALLGRIND_TOGGLE_COLLECT;
            return 0;
        }
    }
    std::fprintf(stderr, "derivar-frame-bench: no scene %s drawn by %s\n", name, renderer);
    return 2;
}

int positive(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 100000) {
        std::fprintf(stderr, "derivar-frame-bench: not a frame count: %s\n", text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::uint8_t> buffer;
    if (argc == 5 && std::strcmp(argv[1], "--count") == 0) {
        const int frames = positive(argv[4]);
        OSMesaContext context = makeContext(buffer);
        const int status = countScene(argv[2], argv[3], frames);
        OSMesaDestroyContext(context);
        return status;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: derivar-frame-bench [frames]\n"
                             "       derivar-frame-bench --count SCENE RENDERER FRAMES\n");
        return 2;
    }
    const int frames = argc == 2 ? positive(argv[1]) : 300;
    OSMesaContext context = makeContext(buffer);
    const int status = timeScenes(frames);
    OSMesaDestroyContext(context);
    return status;
}

/*
 * Runs the scene code against an OSMesa context that renders into an in-memory 800 x 600 RGBA
 * buffer, and lets tests read that buffer back and relate world points to pixels. The constructor
 * makes the context current and then repeats the window's setup order (creation size, resize,
 * scene init), so later GL calls in the test process draw into this buffer until the destructor
 * runs. project() rebuilds the camera's model-view on a pushed matrix and uses whatever projection
 * and viewport are current. pixel(), anyNear() and allNear() then sample around that point, and
 * recordFeedback() turns drawing into parsed lines and polygons instead of pixels.
 */
#include "offscreen.h"

#include <GL/glu.h>
#include <GL/osmesa.h>

#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "render/scene.h"

// LeakSanitizer reads this when the tests run in the sanitizer build: OSMesa
// keeps a few framebuffer records of each context past OSMesaDestroyContext.
// They are the library's, not the code under test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}

void drawGameFrame() {
    FramePicture picture;
    gameFrame(picture);
    // False draws the frame without the pause notice; passing true adds it.
    drawFrame(picture, false);
}

// OSMesa renders straight into buffer_, 800 * 600 * 4 = 1,920,000 bytes, so the buffer must stay
// alive as long as the context; the member is destroyed only after the destructor body has
// destroyed the context.
OffscreenContext::OffscreenContext() : buffer_(static_cast<std::size_t>(kWidth) * kHeight * 4) {
    // Mesa otherwise writes a shader cache under the real home directory.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // RGBA with a 16-bit depth buffer, no stencil, no accumulation buffer and no shared context.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    // context_ is stored only after both creation and make-current succeed; either failure aborts
    // the whole test program.
    if (context == nullptr ||
        !OSMesaMakeCurrent(context, buffer_.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
        std::fprintf(stderr, "offscreen: OSMesa could not make an 800x600 context\n");
        std::abort();
    }
    context_ = context;
    // The creation size is recorded before the first resize so that the projection keeps the 800 x
    // 600 aspect on later resizes.
    setCreationSize(kWidth, kHeight);
    resizeScene(kWidth, kHeight);
    initScene();
}

OffscreenContext::~OffscreenContext() {
    // Let the rasteriser finish first: destroying the context with drawing
    // still queued crashes inside OSMesa.
    glFinish();
    OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
}

std::vector<std::uint8_t> OffscreenContext::readPixels() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void OffscreenContext::savePpm(const char* path) const {
    const std::vector<std::uint8_t> pixels = readPixels();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
    // GL returns the bottom row first and PPM wants the top row first, so rows are walked in
    // reverse; only 3 of each pixel's 4 bytes are written, dropping alpha.
    for (int row = kHeight - 1; row >= 0; --row) {
        for (int column = 0; column < kWidth; ++column) {
            std::fwrite(&pixels[(static_cast<std::size_t>(row) * kWidth + column) * 4], 1, 3, file);
        }
    }
    std::fclose(file);
}

Colour OffscreenContext::pixel(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
        // The sentinel is at least 1000 away from any 0..255 channel, so near() rejects it:
        // allNear() fails at the buffer's edge and anyNear() passes over it.
        return {-1000, -1000, -1000};
    }
    std::uint8_t rgba[4] = {};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

WindowPoint project(double x, double y, double z) {
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
    glMatrixMode(GL_MODELVIEW);
    // The camera's model-view is built on a pushed matrix and popped afterwards, so the caller's
    // model-view is left as it was.
    glPushMatrix();
    glLoadIdentity();
    setCamera();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
    // Window coordinates are truncated toward zero, not rounded.
    return {static_cast<int>(wx), static_cast<int>(wy)};
}

bool near(Colour a, Colour b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool anyNear(const OffscreenContext& gl, WindowPoint p, Colour expected, int radius) {
    // Samples a (2 * radius + 1) square, 25 pixels for radius 2, and returns as soon as one pixel
    // matches.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (near(gl.pixel(p.x + dx, p.y + dy), expected)) {
                return true;
            }
        }
    }
    return false;
}

bool allNear(const OffscreenContext& gl, WindowPoint p, Colour expected, int radius) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!near(gl.pixel(p.x + dx, p.y + dy), expected)) {
                return false;
            }
        }
    }
    return true;
}

Feedback recordFeedback(const std::function<void()>& draw) {
    // 1 << 20 floats hold 149,796 feedback lines at 7 values each.
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value when the
    // buffer overflowed.
    const GLint used = glRenderMode(GL_RENDER);
    Feedback out;
    if (used < 0) {
        std::fprintf(stderr, "offscreen: feedback buffer overflow\n");
        std::abort();
    }
    auto vertex = [&](GLint at) {
        return FeedbackVertex{buffer[at], buffer[at + 1], buffer[at + 2]};
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A line entry is its token and then two vertices of x, y, z each, 7 floats in all.
            out.lines.emplace_back(vertex(i + 1), vertex(i + 4));
            i += 7;
        } else if (token == GL_POLYGON_TOKEN) {
            // The vertex count is stored as a float, like the token; a triangle entry takes 2 + 3
            // * 3 = 11 floats.
            const GLint count = static_cast<GLint>(buffer[i + 1]);
            std::vector<FeedbackVertex> polygon;
            for (GLint v = 0; v < count; ++v) {
                polygon.push_back(vertex(i + 2 + 3 * v));
            }
            out.polygons.push_back(std::move(polygon));
            i += 2 + 3 * count;
        } else {
            std::fprintf(stderr, "offscreen: unexpected feedback token %d\n", token);
            std::abort();
        }
    }
    return out;
}

void useFlatProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 20 world units across 800 pixels and 15 across 600 both give 40 pixels a unit.
    glOrtho(-10.0, 10.0, -7.5, 7.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

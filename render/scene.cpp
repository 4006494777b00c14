#include "render/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <optional>

#include "assets/resources.h"
#include "render/bitmap.h"
#include "render/gl_frame_drawer.h"
#include "render/play_field.h"
#include "render/wide_lines.h"

namespace {

int creationWidth = 800;
int creationHeight = 600;

// What the window system offers, as bound by the shell, and the entry points
// the probe found in it (both null when there is none).
SwapControl boundSwapControl;
SwapControl swapControl;

// The texture-name array that loadTexture() fills by slot: one name, the GL
// drawer's font texture.
constexpr int kTextureSlots = 1;
bool textureSlotExists(int slot) {
    return slot >= 0 && slot < kTextureSlots;
}

void drawBackgroundPanel() {
    using namespace well;
    glColor3f(0.0f, 0.0f, 0.3f);
    glBegin(GL_QUADS);
    glVertex3f(kLeft, kTop, -0.5f);
    glVertex3f(kRight, kTop, -0.5f);
    glVertex3f(kRight, kBottom, -0.5f);
    glVertex3f(kLeft, kBottom, -0.5f);
    glEnd();
}

} // namespace

void setCreationSize(int width, int height) {
    // The aspect ratio divides by the height: keep the last usable size.
    if (width > 0 && height > 0) {
        creationWidth = width;
        creationHeight = height;
    }
}

void bindSwapControl(SwapControl control) {
    boundSwapControl = control;
}

void probeSwapControl() {
    swapControl = boundSwapControl.setInterval != nullptr ? boundSwapControl : SwapControl{};
}

void setSwapInterval(bool on) {
    if (swapControl.setInterval != nullptr) {
        (void)swapControl.setInterval(on ? 1 : 0);
    }
}

bool loadTexture(int resourceId, int slot) {
    if (!textureSlotExists(slot)) {
        return false;
    }
    const EmbeddedResource resource = findResource(resourceId);
    return uploadBitmapTexture(resource.data, resource.size, glFrameDrawer().fontTexture());
}

bool uploadBitmapTexture(const std::uint8_t* data, std::size_t size, std::uint32_t name) {
    const std::optional<BitmapView> bitmap = parseBitmap(data, size);
    if (!bitmap) {
        return false;
    }
    const TexturePixels texture = convertBitmap(*bitmap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, name);
    // The unsized internal format: 8 bits a channel on desktop GL as the
    // sized one, and the only one WebGL 1 takes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

bool initScene() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glCullFace(GL_FRONT);
    glDisable(GL_CULL_FACE);
    wide_lines::detectWidestLine();
    probeSwapControl();
    setSwapInterval(true);
    GLuint name = 0;
    glGenTextures(1, &name);
    glFrameDrawer().setFontTexture(name);
    (void)loadTexture(kFontAtlasResource, 0);
    return true;
}

void resizeScene(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(creationWidth) / creationHeight, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setCamera() {
    // Looking down -z with +y up needs no turn: the view is the world moved
    // 15 away, the very matrix a look-at from (0, 0, 15) builds. Said as a
    // translation it reads the same on every GL, the browser's emulation
    // (whose look-at is unusable) included.
    glTranslatef(0.0f, 0.0f, -15.0f);
}

void beginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    // The cells' outline width, set before the frame's first draw: when it
    // changed after drawing had begun, llvmpipe took about 80 KiB more memory
    // for every later cell of the frame (17 MiB more with a full well).
    wide_lines::setWidth(3.0f);
    setCamera();
    drawBackgroundPanel();
}

void setAttractText(const AttractText& text) {
    glFrameDrawer().attractText() = text;
}

bool drawFrame(const FramePicture& picture, bool paused) {
    beginFrame();
    drawFramePicture(picture, glFrameDrawer());
    if (paused) {
        glFrameDrawer().drawPauseNotice();
    }
    return true;
}

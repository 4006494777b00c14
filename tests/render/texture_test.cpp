// The bitmap upload into a GL texture, read back from the texture itself.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "assets/resources.h"
#include "offscreen.h"
#include "render/gl_frame_drawer.h"
#include "render/scene.h"

namespace {

// Each test gets a fresh texture name from SetUp, deleted again in TearDown.
class TextureTest : public OffscreenSuite {
  protected:
    void SetUp() override { glGenTextures(1, &name); }
    void TearDown() override { glDeleteTextures(1, &name); }

    // Reads level 0 of whatever texture is bound to GL_TEXTURE_2D at the time, so callers bind
    // first.
    static GLint level0(GLenum parameter) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
        return value;
    }
    static GLint parameter(GLenum which) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        return value;
    }

    GLuint name = 0;
};

// A 3 x 2 bitmap: rows of 9 pixel bytes and 3 bytes of padding.
std::vector<std::uint8_t> smallBitmap() {
    // 78 bytes: a 14-byte file header and a 40-byte info header (width 3, height 2, one plane, 24
    // bits at byte 28, no compression), then two rows. Each row's 9 pixel bytes are padded to 12,
    // a multiple of four. Rows run bottom first, and each pixel is blue, green, red.
    std::vector<std::uint8_t> file = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
                                      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, // info header
                                      // bottom row: black, pure blue, (r 0x30, g 0x20, b 0x10)
                                      0, 0, 0, 0xFF, 0, 0, 0x10, 0x20, 0x30, 0xAA, 0xAA, 0xAA,
                                      // top row: pure red, pure green, dark grey
                                      0, 0, 0xFF, 0, 0xFF, 0, 1, 1, 1, 0xAA, 0xAA, 0xAA};
    return file;
}

// A 3 x 2 image becomes a 3 x 3 texture, square on its longer side. Colours become red, green,
// blue with alpha 255, and the texture's first row (the padding) is left transparent.
TEST_F(TextureTest, UploadsTheConvertedBitmapIntoASquareWithLinearFilters) {
    const auto file = smallBitmap();
    // The upload leaves the texture bound, which the binding check and level0 both rely on.
    ASSERT_TRUE(uploadBitmapTexture(file.data(), file.size(), name));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), 3);
    // Stored as eight bits a channel, whatever the driver calls the format.
    for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                        GL_TEXTURE_ALPHA_SIZE}) {
        EXPECT_EQ(level0(size), 8) << size;
    }
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);

    // Filled with 0x55 so that bytes the read-back does not write cannot pass as the expected
    // zeros.
    std::vector<std::uint8_t> texels(3 * 3 * 4, 0x55);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const std::vector<std::uint8_t> expected = {
        0,    0, 0, 0,   0, 0,    0,    0,   0,    0,    0,    0,   // empty row
        0,    0, 0, 0,   0, 0,    0xFF, 255, 0x30, 0x20, 0x10, 255, // image bottom
        0xFF, 0, 0, 255, 0, 0xFF, 0,    255, 1,    1,    1,    255, // image top
    };
    EXPECT_EQ(texels, expected);
}

// Byte 28 holds bits per pixel; 32 is refused, and the texture must still have no level 0 image
// and GL no pending error.
TEST_F(TextureTest, RefusesABrokenBitmapWithoutTouchingTheTexture) {
    auto file = smallBitmap();
    file[28] = 32; // 32 bits per pixel
    EXPECT_FALSE(uploadBitmapTexture(file.data(), file.size(), name));
    // A failed upload need not bind the texture, and level0 reads the bound one.
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Only slot 0 is accepted; slots 1 and -1, and resource 9999, fail before the build is checked for
// an embedded atlas.
TEST_F(TextureTest, LoadTextureFillsTheFontTextureSlotOnly) {
    EXPECT_FALSE(loadTexture(kFontAtlasResource, 1));
    EXPECT_FALSE(loadTexture(kFontAtlasResource, -1));
    EXPECT_FALSE(loadTexture(9999, 0)) << "no such resource";
    const EmbeddedResource atlas = findResource(kFontAtlasResource);
    if (atlas.size == 0) {
        GTEST_SKIP() << "no font atlas embedded in this build";
    }
    ASSERT_TRUE(loadTexture(kFontAtlasResource, 0));
    // The atlas is 256 x 204, so it is padded to 256 x 256 like the small bitmap.
    glBindTexture(GL_TEXTURE_2D, glFrameDrawer().fontTexture());
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), 256);
    // The rows below the 204-row image are transparent.
    constexpr std::size_t kBlankRows = 256 - 204;
    std::vector<std::uint8_t> texels(256 * 256 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The padding rows come first in the read-back, as the small bitmap's empty row did.
    for (std::size_t i = 0; i < kBlankRows * 256u * 4u; ++i) {
        ASSERT_EQ(texels[i], 0) << "byte " << i;
    }
    int opaque = 0;
    // Starts at the alpha byte (offset 3) of the first image texel and steps one texel at a time.
    for (std::size_t i = kBlankRows * 256u * 4u + 3; i < texels.size(); i += 4) {
        opaque += texels[i] == 255;
    }
    EXPECT_GT(opaque, 0) << "the glyphs are opaque";
}

} // namespace

/*
 * Gives the byte assets built into the executable a lookup by number and two direct getters. Each
 * result points at the generated array and its size.
 */
#include "assets/resources.h"

// Declares the array and size that derivar_embed(... SYMBOL name) generates
// and a getter `name_asset()` for them.
#define EMBEDDED_ASSET(name)                                                                       \
    extern const unsigned char name[];                                                             \
    extern const std::size_t name##_size;                                                          \
    static EmbeddedResource name##_asset() { return {name, name##_size}; }

EMBEDDED_ASSET(font_atlas_bmp)
EMBEDDED_ASSET(dizived_mod)
EMBEDDED_ASSET(window_icon_rgba)

EmbeddedResource findResource(int id) {
    switch (id) {
    case kFontAtlasResource:
        return font_atlas_bmp_asset();
    // Only the font atlas is found by number. Any other number, the song's and the icon's
    // included, gives the empty resource, so those two are reached only through their own getters.
    default:
        return {};
    }
}

EmbeddedResource embeddedSong() {
    return dizived_mod_asset();
}

EmbeddedResource windowIcon() {
    return window_icon_rgba_asset();
}

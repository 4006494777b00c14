// The byte assets of assets/resources.h, read from the executable's
// resources (assets/derivar.rc.in) instead of arrays compiled into the code.
#include "assets/resource_ids.h"
#include "assets/resources.h"

#include <windows.h>

#include <cstring>
#include <vector>

static_assert(kFontAtlasResource == DERIVAR_FONT_ATLAS_RESOURCE);

namespace {

// A resource's bytes in place: resources stay mapped for the process's life.
EmbeddedResource rawResource(int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(bytes), SizeofResource(module, found)};
}

void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A bitmap resource loaded as a device-independent bitmap, written out as a
// whole bitmap file (file header, info header, pixels) so the renderer reads
// the same bytes on every system. Empty when it cannot be loaded.
std::vector<std::uint8_t> bitmapFile(int id) {
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                              LR_CREATEDIBSECTION);
    if (image == nullptr) {
        return {};
    }
    auto* bitmap = static_cast<HBITMAP>(image);
    DIBSECTION dib{};
    std::vector<std::uint8_t> file;
    if (GetObjectA(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits != nullptr) {
        const BITMAP& bm = dib.dsBm;
        const std::uint32_t pixelBytes =
            static_cast<std::uint32_t>(bm.bmWidthBytes) * static_cast<std::uint32_t>(bm.bmHeight);
        constexpr std::uint32_t kHeaders = 14 + 40;
        file.assign(kHeaders + pixelBytes, 0);
        std::uint8_t* p = file.data();
        p[0] = 'B';
        p[1] = 'M';
        putLe(p + 2, kHeaders + pixelBytes, 4);
        putLe(p + 10, kHeaders, 4);
        // The info header as the section holds it; the image size is always
        // spelled out, and the pixels are stored in the section's row order
        // (bottom row first for a positive height).
        BITMAPINFOHEADER info = dib.dsBmih;
        info.biSize = 40;
        info.biSizeImage = pixelBytes;
        std::memcpy(p + 14, &info, 40);
        std::memcpy(p + kHeaders, bm.bmBits, pixelBytes);
    }
    DeleteObject(bitmap);
    return file;
}

} // namespace

EmbeddedResource findResource(int id) {
    if (id != kFontAtlasResource) {
        return {};
    }
    // Loaded once and kept: callers hold on to the bytes.
    static const std::vector<std::uint8_t> atlas = bitmapFile(id);
    if (atlas.empty()) {
        return {};
    }
    return {atlas.data(), atlas.size()};
}

EmbeddedResource embeddedSong() {
    return rawResource(DERIVAR_SONG_RESOURCE);
}

EmbeddedResource windowIcon() {
    return rawResource(DERIVAR_WINDOW_ICON_RESOURCE);
}

// derivar-atlas: writes the font atlas bitmap that the game embeds.
//
//   derivar-atlas OUT.bmp
//
// The output depends on nothing but this program, so the committed asset can
// be checked by regenerating it and comparing the bytes.
#include "tools/atlas/atlas.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: derivar-atlas OUT.bmp\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes = atlas::encodeBmp(atlas::renderAtlas());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "derivar-atlas: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// derivar-icon: draws the program's icon at one size, as a PNG file or as raw
// RGBA bytes (for embedding in the game).
//
//   derivar-icon --size N [--raw] -o FILE
//
// The build runs it for every installed icon size and for the window's icon.
#include "tools/icon/icon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: derivar-icon --size N [--raw] -o FILE   (N from 1 to 1024)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int size = 0;
    bool raw = false;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 1024) {
                return usage();
            }
            size = static_cast<int>(n);
        } else if (std::strcmp(argv[i], "-o") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--raw") == 0) {
            raw = true;
        } else {
            return usage();
        }
    }
    if (size == 0 || out == nullptr) {
        return usage();
    }

    const icon::Image image = icon::drawIcon(size);
    const std::vector<std::uint8_t> bytes = raw ? image.rgba : icon::encodePng(image);
    std::FILE* f = std::fopen(out, "wb");
    if (f == nullptr) {
        std::perror(out);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "derivar-icon: could not write %s\n", out);
        return 1;
    }
    return 0;
}

// derivar-icon: draws the program's icon at one size, as a PNG file or as raw
// RGBA bytes (for embedding in the game), or at every icon size as one
// Windows icon file. The build runs it for every installed icon size, for the
// window's icon and, on Windows, for the executable's icon; it is not
// installed.
#include "base/command_line.h"
#include "base/numbers.h"
#include "base/output.h"
#include "base/quote.h"
#include "tools/icon/ico.h"
#include "tools/icon/icon.h"
#include "tools/png/png.h"

#include <string>

namespace {

constexpr const char* kTool = "derivar-icon";

constexpr const char* kHelp =
    "usage: derivar-icon --size N [--raw] -o FILE\n"
    "       derivar-icon --ico -o FILE\n"
    "\n"
    "Draws the program's icon, the font atlas's letter D on a bevelled blue\n"
    "block, N x N pixels, every one opaque, and writes it as a PNG file.\n"
    "\n"
    "  --size N      the icon's width and height in pixels, 1 to 1024\n"
    "  --raw         write bare RGBA bytes (4 per pixel, top row first)\n"
    "  --ico         write a Windows icon file holding the icon at 16, 24, 32,\n"
    "                48, 64, 128 and 256 pixels (no --size)\n"
    "  -o FILE       where to write the icon; '-' is standard output\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 the file cannot be written; 2 bad usage.\n";

enum Key { kSize = base::kLongOnly, kRaw, kIco };

// The sizes a Windows icon file carries: the small and large icons at the
// usual screen scales, up to the largest the format holds.
constexpr int kIcoSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::vector<std::uint8_t> drawIco() {
    std::vector<icon::Image> images;
    for (int size : kIcoSizes) {
        images.push_back(icon::drawIcon(size));
    }
    return icon::encodeIco(images);
}

int run(int argc, char** argv) {
    int size = 0;
    bool raw = false;
    bool ico = false;
    const char* path = nullptr;
    base::Parser args(
        {kTool, kTool, kHelp}, argc, argv,
        {{kSize, "size", true}, {kRaw, "raw", false}, {kIco, "ico", false}, {'o', nullptr, true}});
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        if (key == kSize) {
            const base::Number<std::int64_t> n = base::readInteger(args.value(), 1, 1024);
            if (!n.ok()) {
                return args.usageError("--size " + n.error);
            }
            size = static_cast<int>(n.value);
        } else if (key == kRaw) {
            raw = true;
        } else if (key == kIco) {
            ico = true;
        } else if (key == 'o') {
            path = args.value();
        } else {
            return args.status();
        }
    }
    if (!args.operands().empty()) {
        return args.usageError("unexpected argument " + base::quoted(args.operands()[0]));
    }
    if (ico && (size != 0 || raw)) {
        return args.usageError("--ico draws every size itself: no --size or --raw with it");
    }
    if (size == 0 && !ico) {
        return args.usageError("no size (--size N)");
    }
    if (path == nullptr) {
        return args.usageError("no output file (-o FILE)");
    }

    if (ico) {
        const std::vector<std::uint8_t> bytes = drawIco();
        return base::writeWhole(kTool, path, bytes.data(), bytes.size());
    }

    const icon::Image image = icon::drawIcon(size);
    const std::vector<std::uint8_t> bytes =
        raw ? image.rgba : png::encode(image.rgba, image.width, image.height, 4);
    return base::writeWhole(kTool, path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

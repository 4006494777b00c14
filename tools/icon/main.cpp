// derivar-icon: draws the program's icon at one size, as a PNG file or as raw
// RGBA bytes (for embedding in the game). The build runs it for every
// installed icon size and for the window's icon; it is not installed.
#include "tools/common/cli.h"
#include "tools/icon/icon.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kTool = "derivar-icon";

constexpr const char* kHelp =
    "usage: derivar-icon --size N [--raw] -o FILE\n"
    "\n"
    "Draws the program's icon, the font atlas's letter D on a bevelled blue\n"
    "block, N x N pixels, every one opaque, and writes it as a PNG file.\n"
    "\n"
    "  --size N      the icon's width and height in pixels, 1 to 1024\n"
    "  --raw         write bare RGBA bytes (4 per pixel, top row first)\n"
    "  -o FILE       where to write the icon; '-' is standard output\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 the file cannot be written; 2 bad usage.\n";

enum Key { kSize = cli::kLongOnly, kRaw };

int run(int argc, char** argv) {
    int size = 0;
    bool raw = false;
    const char* path = nullptr;
    cli::Parser args({kTool, kTool, kHelp}, argc, argv,
                     {{kSize, "size", true}, {kRaw, "raw", false}, {'o', nullptr, true}});
    for (int key; (key = args.next()) != cli::Parser::kEnd;) {
        if (key == kSize) {
            char* end = nullptr;
            const long n = std::strtol(args.value(), &end, 10);
            if (*args.value() == '\0' || *end != '\0' || n < 1 || n > 1024)
                return args.usageError(std::string("--size wants 1 to 1024, got '") + args.value() +
                                       "'");
            size = static_cast<int>(n);
        } else if (key == kRaw) {
            raw = true;
        } else if (key == 'o') {
            path = args.value();
        } else {
            return args.status();
        }
    }
    if (!args.operands().empty())
        return args.usageError("unexpected argument '" + args.operands()[0] + "'");
    if (size == 0)
        return args.usageError("no size (--size N)");
    if (path == nullptr)
        return args.usageError("no output file (-o FILE)");

    const icon::Image image = icon::drawIcon(size);
    const std::vector<std::uint8_t> bytes = raw ? image.rgba : icon::encodePng(image);
    return cli::writeWhole(kTool, path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    return cli::runTool(kTool, run, argc, argv);
}

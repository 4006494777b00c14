// derivar-atlas: writes the font atlas bitmap that the game embeds.
//
// The output depends on nothing but this program, so the committed asset can
// be checked by regenerating it and comparing the bytes.
#include "base/command_line.h"
#include "base/output.h"
#include "tools/atlas/atlas.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "derivar-atlas";

constexpr const char* kHelp =
    "usage: derivar-atlas -o FILE\n"
    "       derivar-atlas FILE\n"
    "\n"
    "Draws the texture font's 33 shaded capitals, eight to a row in cells of\n"
    "32 x 34 pixels on black, and writes them as a 256 x 170 uncompressed\n"
    "24-bit BMP file (bottom-up rows). The same program always writes the same\n"
    "bytes.\n"
    "\n"
    "  -o FILE       where to write the bitmap; '-' is standard output\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 the file cannot be written; 2 bad usage.\n";

int run(int argc, char** argv) {
    std::string path;
    bool havePath = false;
    base::Parser args({kTool, kTool, kHelp}, argc, argv, {{'o', nullptr, true}});
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        if (key != 'o') {
            return args.status();
        }
        path = args.value();
        havePath = true;
    }
    // The output may also be named alone, as the update-font-atlas target does.
    const std::vector<std::string> operands = args.operands();
    if (operands.size() > 1 || (havePath && !operands.empty())) {
        return args.usageError("give one output file");
    }
    if (!havePath && operands.empty()) {
        return args.usageError("no output file (-o FILE)");
    }
    if (!havePath) {
        path = operands[0];
    }

    const std::vector<std::uint8_t> bytes = atlas::encodeBmp(atlas::renderAtlas());
    return base::writeWhole(kTool, path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

// derivar-atlas: writes the font atlas bitmap that the game embeds, or the
// same picture as a PNG file.
//
// The output depends on nothing but this program, so the committed asset can
// be checked by regenerating it and comparing the bytes.
#include "base/command_line.h"
#include "base/message.h"
#include "base/output.h"
#include "base/quote.h"
#include "tools/atlas/atlas.h"
#include "tools/png/png.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "derivar-atlas";

constexpr const char* kHelp =
    "usage: derivar-atlas -o FILE\n"
    "       derivar-atlas FILE\n"
    "\n"
    "Draws the texture font's 33 shaded capitals and, in the cells after\n"
    "them, the 10 digits, eight to a row in cells of 32 x 34 pixels on black,\n"
    "and writes them as a 256 x 204 uncompressed 24-bit BMP file (bottom-up\n"
    "rows), the game's own format, or as a PNG file when FILE ends in .png.\n"
    "The same program always writes the same bytes.\n"
    "\n"
    "  -o FILE       where to write the picture: a name ending in .png (any case)\n"
    "                gets a PNG file; one ending in .bmp, with no extension, or\n"
    "                '-' (standard output) a BMP file; any other extension is\n"
    "                refused\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 the file cannot be written; 2 bad usage.\n";

enum class Format { Bmp, Png };

// The format a file name asks for by its extension (any case): false with
// `extension` set to it when it is one this program does not write.
bool formatOf(const std::string& path, Format& format, std::string& extension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    format = Format::Bmp;
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return true;
    }
    extension = path.substr(dot);
    std::string lower;
    for (char c : extension) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == ".png") {
        format = Format::Png;
        return true;
    }
    return lower == ".bmp";
}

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

    Format format = Format::Bmp;
    std::string extension;
    if (!formatOf(path, format, extension)) {
        return args.usageError(base::fileProblem(path, "cannot write " + base::quoted(extension) +
                                                           " files, only .bmp and .png"));
    }

    const atlas::Image image = atlas::renderAtlas();
    const std::vector<std::uint8_t> bytes =
        format == Format::Png ? png::encode(image.rgb, image.width, image.height, 3)
                              : atlas::encodeBmp(image);
    return base::writeWhole(kTool, path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

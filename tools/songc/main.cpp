// derivar-songc: compiles a song source into a module file.
//
//   derivar-songc SOURCE -o MODULE [--v2 | --v3]
//
// Exit status: 0 written, 1 error in the source, 2 usage or I/O error.
#include "tools/songc/song_compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage(const std::string& problem) {
    std::cerr << "derivar-songc: " << problem << "\n"
              << "usage: derivar-songc SOURCE -o MODULE [--v2 | --v3]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string source, output;
    SongLayout layout = SongLayout::Declared;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o") {
            if (i + 1 >= argc)
                return usage("-o needs a file name");
            output = argv[++i];
        } else if (a == "--v2" || a == "--v3") {
            SongLayout chosen = a == "--v2" ? SongLayout::V2 : SongLayout::V3;
            if (layout != SongLayout::Declared && layout != chosen)
                return usage("--v2 and --v3 exclude each other");
            layout = chosen;
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: derivar-songc SOURCE -o MODULE [--v2 | --v3]\n"
                         "Compiles a song source (docs/song-format.md) into module bytes.\n"
                         "--v2/--v3 choose the synth-record layout over the source's 'layout'.\n";
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option '" + a + "'");
        } else if (source.empty()) {
            source = a;
        } else {
            return usage("more than one source file");
        }
    }
    if (source.empty())
        return usage("no source file");
    if (output.empty())
        return usage("no output file (-o MODULE)");

    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return usage("cannot open '" + source + "': " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    bool failed = std::ferror(in) != 0;
    int error = errno;
    std::fclose(in);
    if (failed)
        return usage("cannot read '" + source + "': " + std::strerror(error));

    CompileResult result = compileSong(text, layout);
    for (const std::string& w : result.warnings)
        std::cerr << source << ": warning: " << w << "\n";
    if (!result.ok()) {
        std::cerr << source << ": " << result.error << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.module.data()),
              std::streamsize(result.module.size()));
    out.close();
    if (!out) {
        std::cerr << "derivar-songc: cannot write '" << output << "'\n";
        std::remove(output.c_str());
        return 2;
    }
    return 0;
}

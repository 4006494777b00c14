// Files the song tests read, passed in by CMake.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::string kGoldenSource = DERIVAR_GOLDEN_SOURCE;
inline const std::string kFuzzCorpus = DERIVAR_FUZZ_CORPUS;
inline const std::string kFormatDoc = DERIVAR_FORMAT_DOC;
inline const std::string kSongTool = DERIVAR_SONG_TOOL;

// Reads the whole file in binary mode, so no newline translation happens. A file that cannot be
// opened gives an empty string rather than an error.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::string s = readText(path);
    return {s.begin(), s.end()};
}

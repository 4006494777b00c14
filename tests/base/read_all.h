// What a temporary file caught (a command's standard output or error, say),
// for the tests of command lines.
#pragma once

#include <cstdio>
#include <string>

// The whole of `f` from its start; closes it.
inline std::string readAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(f);
    return text;
}

// Running a command line in process, for the tests of command lines: argv
// as main() gets it, and what a temporary file caught (the command's
// standard output or error).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// argv for `args` (program name first), null-terminated; points into `args`,
// which must outlive it.
inline std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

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

// Running a built tool as a program from a test: one command line through the
// system's command interpreter (sh on POSIX systems, cmd.exe on Windows, which
// Wine provides when the Windows build's tests run there), with the
// program's exit status read back the same way on both.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace commandline {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// `word` as one argument of the command line: in single quotes for sh, in
// double quotes for cmd. No path or argument the tests use holds a quote. A
// program on Windows splits its own command line, where backslashes before a
// quote escape it: a word's trailing ones are doubled to stay backslashes.
inline std::string quoted(const std::string& word) {
    if (!kWindows) {
        return "'" + word + "'";
    }
    std::string text = word;
    for (std::size_t i = word.size(); i > 0 && word[i - 1] == '\\'; --i) {
        text += '\\';
    }
    return "\"" + text + "\"";
}

// The program at `path`, quoted, in the form the interpreter starts it from
// (cmd.exe takes '/' for the start of an option, so backslashes there). The
// path is made absolute, drive included, so that it still names the program
// after a command has changed to a folder on another drive.
inline std::string program(const std::string& path) {
    return quoted(std::filesystem::absolute(path).make_preferred().string());
}

// Redirects standard output and standard error of the command before it to
// these files (the same syntax in both interpreters).
inline std::string into(const std::filesystem::path& out, const std::filesystem::path& err) {
    return " >" + quoted(out.string()) + " 2>" + quoted(err.string());
}

// What a program wrote to a stream in text mode, as the tests compare it:
// on Windows, text mode ends each line with "\r\n", taken back to "\n"
// here. (Standard output of the tools is binary and needs no such care.)
inline std::string fromTextMode(std::string text) {
    if (!kWindows) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// Runs `line`; the program's exit status, or -1 when it did not exit.
inline int run(const std::string& line) {
#ifdef _WIN32
    // cmd.exe /c drops the first and the last quote of a line that starts
    // with one: an outer pair keeps the line's own quotes as written.
    const std::string wrapped = "\"" + line + "\"";
    // Under Wine, starting cmd.exe fails now and then (seen about once in
    // 2,000 commands): std::system returns -1 and nothing of the line ran.
    // Such a start is tried again; a command that ran is never repeated.
    for (int attempt = 1;; ++attempt) {
        const int status = std::system(wrapped.c_str());
        if (status != -1 || attempt == 3) {
            return status;
        }
        std::fprintf(stderr, "could not start the command interpreter (%s); trying again\n",
                     std::strerror(errno));
    }
#else
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

} // namespace commandline

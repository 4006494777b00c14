/*
 * Builds the location part of a message: the escaped file name, then ':' and the line number when
 * one is given, then ": " and the problem text.
 */
#include "base/message.h"

#include "base/quote.h"

namespace base {

std::string fileProblem(std::string_view file, std::string_view what) {
    std::string text = escaped(file);
    text += ": ";
    text += what;
    return text;
}

std::string fileProblem(std::string_view file, std::uint64_t line, std::string_view what) {
    std::string text = escaped(file);
    text += ':';
    text += std::to_string(line);
    text += ": ";
    text += what;
    return text;
}

} // namespace base

#include "base/command_line.h"

#include "base/message.h"
#include "base/output.h"
#include "base/output_file.h"
#include "base/quote.h"
#include "derivar_version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace base {

namespace {

constexpr int kHelpKey = 'h';
constexpr int kVersionKey = kLongOnly - 1; // below every caller's long-only key

} // namespace

Parser::Parser(const Program& program, int argc, char** argv, std::initializer_list<Option> options,
               bool stopAtOperand)
    : program_(program), argc_(argc), argv_(argv), options_(options) {
    options_.push_back({kHelpKey, "help", false});
    options_.push_back({kVersionKey, "version", false});

    // '+' stops at the first operand; ':' makes a missing value come back as
    // ':' rather than '?', so the two can be told apart.
    shortSpec_ = stopAtOperand ? "+:" : ":";
    for (const Option& o : options_) {
        if (o.key < kVersionKey) {
            shortSpec_ += static_cast<char>(o.key);
            if (o.takesValue) {
                shortSpec_ += ':';
            }
        }
        if (o.name != nullptr) {
            longSpec_.push_back(
                {o.name, o.takesValue ? required_argument : no_argument, nullptr, o.key});
        }
    }
    longSpec_.push_back({nullptr, 0, nullptr, 0});

    // getopt_long keeps its place in globals: start afresh, and let this
    // class word every message.
    optind = 0;
    opterr = 0;
}

std::string Parser::spelling(int key) const {
    for (const Option& o : options_) {
        if (o.key == key) {
            return o.name != nullptr ? std::string("--") + o.name
                                     : std::string("-") + static_cast<char>(key);
        }
    }
    return std::string("-") + static_cast<char>(key);
}

int Parser::refuse(const std::string& problem) {
    status_ = usageError(problem);
    return kStop;
}

int Parser::next() {
    value_ = nullptr;
    const int key = getopt_long(argc_, argv_, shortSpec_.c_str(), longSpec_.data(), nullptr);
    if (key == -1) {
        return kEnd;
    }
    if (key == ':') {
        // Some getopt_long implementations (the Windows C library's among
        // them) report a value given to an option that takes none the same
        // way as a missing value: the option itself tells which it was.
        const bool takesValue = std::any_of(options_.begin(), options_.end(), [](const Option& o) {
            return o.key == optopt && o.takesValue;
        });
        return refuse(spelling(optopt) + (takesValue ? " needs a value" : " takes no value"));
    }
    if (key == '?') {
        // optopt is the option's key for a short option that is unknown, or
        // for a long option given a value it does not take; it is 0 for an
        // unknown or ambiguous long option, whose text getopt_long has
        // just stepped over.
        const bool known = std::any_of(options_.begin(), options_.end(),
                                       [](const Option& o) { return o.key == optopt; });
        if (optopt != 0 && known) {
            return refuse(spelling(optopt) + " takes no value");
        }
        if (optopt != 0) {
            return refuse("unknown option " + quoted(std::string("-") + static_cast<char>(optopt)));
        }
        std::string text = argv_[optind - 1];
        text = text.substr(0, text.find('='));
        const std::string prefix = text.substr(2);
        const auto matches = std::count_if(options_.begin(), options_.end(), [&](const Option& o) {
            return o.name != nullptr && std::string_view(o.name).starts_with(prefix);
        });
        if (matches > 1) {
            return refuse("option " + quoted(text) + " is ambiguous");
        }
        return refuse("unknown option " + quoted(text));
    }
    if (key == kHelpKey) {
        std::fputs(program_.help, program_.out);
        status_ = kSuccess;
        return kStop;
    }
    if (key == kVersionKey) {
        std::fprintf(program_.out, "%s %s\n", program_.tool, kDerivarVersion);
        status_ = kSuccess;
        return kStop;
    }
    value_ = optarg;
    return key;
}

std::vector<std::string> Parser::operands() const {
    return {argv_ + operandIndex(), argv_ + argc_};
}

int Parser::operandIndex() const {
    return std::min(optind, argc_);
}

int Parser::usageError(const std::string& problem) const {
    std::fprintf(program_.err, "%s: %s\nTry '%s --help' for more information.\n", program_.tool,
                 problem.c_str(), program_.command);
    return kUsage;
}

int fail(const char* tool, const std::string& problem, std::FILE* err) {
    std::fprintf(err, "%s: %s\n", tool, problem.c_str());
    return kFailure;
}

int finishOutput(const char* tool, int status, std::FILE* out, std::FILE* err) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    if (flushed && !std::ferror(out)) {
        return status;
    }
    // One message per run: when something already failed, that was reported.
    if (status != kSuccess) {
        return status;
    }
    if (!flushed && errno != 0) {
        return fail(
            tool,
            fileProblem("standard output", std::string("cannot write: ") + std::strerror(errno)),
            err);
    }
    return fail(tool, fileProblem("standard output", "cannot write"), err);
}

int outOfMemory(const char* tool) {
    std::fputs(tool, stderr);
    std::fputs(": out of memory\n", stderr);
    return kFailure;
}

int runTool(const char* tool, int (*run)(int, char**), int argc, char** argv) {
    // Before anything is printed: traces and raw audio are the same bytes on
    // every system.
    detail::useBinaryStandardOutput();
    removeTemporaryFilesOnSignal();
    try {
        return finishOutput(tool, run(argc, argv));
    } catch (const std::bad_alloc&) {
        return outOfMemory(tool);
    }
}

} // namespace base

#include "tools/common/cli.h"

#include "derivar_version.h"
#include "tools/common/output_file.h"
#include "tools/common/quote.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace cli {

namespace {

constexpr int kHelpKey = 'h';
constexpr int kVersionKey = kLongOnly - 1; // below every caller's long-only key

std::string reason(int error) {
    return std::strerror(error);
}

// A size limit as messages state it: whole MiB when it is, else bytes.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    if (bytes != 0 && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

Parser::Parser(const Program& program, int argc, char** argv, std::initializer_list<Option> options,
               bool stopAtOperand)
    : program_(program), argc_(argc), argv_(argv), options_(options) {
    // Every tool makes a parser before it prints anything.
    detail::useBinaryStandardOutput();
    options_.push_back({kHelpKey, "help", false});
    options_.push_back({kVersionKey, "version", false});

    // '+' stops at the first operand; ':' makes a missing value come back as
    // ':' rather than '?', so the two can be told apart.
    shortSpec_ = stopAtOperand ? "+:" : ":";
    for (const Option& o : options_) {
        if (o.key < kVersionKey) {
            shortSpec_ += static_cast<char>(o.key);
            if (o.takesValue)
                shortSpec_ += ':';
        }
        if (o.name != nullptr)
            longSpec_.push_back(
                {o.name, o.takesValue ? required_argument : no_argument, nullptr, o.key});
    }
    longSpec_.push_back({nullptr, 0, nullptr, 0});

    // getopt_long keeps its place in globals: start afresh, and let this
    // class word every message.
    optind = 0;
    opterr = 0;
}

std::string Parser::spelling(int key) const {
    for (const Option& o : options_)
        if (o.key == key)
            return o.name != nullptr ? std::string("--") + o.name
                                     : std::string("-") + static_cast<char>(key);
    return std::string("-") + static_cast<char>(key);
}

int Parser::refuse(const std::string& problem) {
    status_ = usageError(problem);
    return kStop;
}

int Parser::next() {
    value_ = nullptr;
    const int key = getopt_long(argc_, argv_, shortSpec_.c_str(), longSpec_.data(), nullptr);
    if (key == -1)
        return kEnd;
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
        if (optopt != 0 && known)
            return refuse(spelling(optopt) + " takes no value");
        if (optopt != 0)
            return refuse("unknown option " + quoted(std::string("-") + static_cast<char>(optopt)));
        std::string text = argv_[optind - 1];
        text = text.substr(0, text.find('='));
        const std::string prefix = text.substr(2);
        const auto matches = std::count_if(options_.begin(), options_.end(), [&](const Option& o) {
            return o.name != nullptr && std::string_view(o.name).starts_with(prefix);
        });
        if (matches > 1)
            return refuse("option " + quoted(text) + " is ambiguous");
        return refuse("unknown option " + quoted(text));
    }
    if (key == kHelpKey) {
        std::fputs(program_.help, stdout);
        status_ = kSuccess;
        return kStop;
    }
    if (key == kVersionKey) {
        std::printf("%s %s\n", program_.tool, kDerivarVersion);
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
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_.tool, problem.c_str(),
                 program_.command);
    return kUsage;
}

int fail(const char* tool, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    return kFailure;
}

int finishStdout(const char* tool, int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return status;
    // One message per run: when something already failed, that was reported.
    if (status != kSuccess)
        return status;
    if (!flushed && errno != 0)
        return fail(tool, "cannot write standard output: " + reason(errno));
    return fail(tool, "cannot write standard output");
}

bool readFile(const std::string& path, std::string& bytes, std::string& error, std::size_t limit) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        const int openError = errno;
        // Where a directory cannot even be opened (Windows: "Permission
        // denied"), say what the failed read says elsewhere.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            error = "cannot read '" + path + "': " + reason(EISDIR);
        else
            error = "cannot open '" + path + "': " + reason(openError);
        return false;
    }
    const std::string tooLarge = "cannot read '" + path + "': larger than " + sizeText(limit);
    bytes.clear();
    struct stat st;
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uintmax_t>(st.st_size) > limit) {
            std::fclose(f);
            error = tooLarge;
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    bool over = false;
    for (;;) {
        // At most one byte past the limit: enough to tell that the input
        // goes on, without holding any of it.
        const std::size_t room = limit - bytes.size();
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const std::size_t n = std::fread(buffer, 1, want, f);
        if (n > room) {
            over = true;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int readError = errno;
    std::fclose(f);
    if (over) {
        bytes.clear();
        error = tooLarge;
        return false;
    }
    if (failed) {
        error = "cannot read '" + path + "': " + reason(readError);
        return false;
    }
    return true;
}

int outOfMemory(const char* tool) {
    std::fputs(tool, stderr);
    std::fputs(": out of memory\n", stderr);
    return kFailure;
}

int runTool(const char* tool, int (*run)(int, char**), int argc, char** argv) {
    try {
        return finishStdout(tool, run(argc, argv));
    } catch (const std::bad_alloc&) {
        return outOfMemory(tool);
    }
}

int writeWhole(const char* tool, const std::string& path, const void* data, std::size_t size) {
    Output out;
    std::string error;
    if (!out.open(path, error))
        return fail(tool, error);
    out.write(data, size);
    if (!out.commit(error))
        return fail(tool, error);
    return kSuccess;
}

Output::~Output() {
    discard();
}

bool Output::open(const std::string& path, std::string& error) {
    discard();
    errno_ = 0;
    path_ = path;
    if (path == "-") {
        name_ = "standard output";
        file_ = stdout;
        return true;
    }
    name_ = "'" + path + "'";
    if (path.empty()) {
        error = "cannot create " + name_ + ": " + reason(ENOENT);
        return false;
    }

    const int failure = detail::openOutputFile(path, file_, path_, tempPath_);
    if (failure != 0) {
        file_ = nullptr;
        error = "cannot create " + name_ + ": " + reason(failure);
        return false;
    }
    return true;
}

void Output::write(const void* data, std::size_t size) {
    if (errno_ != 0 || file_ == nullptr)
        return;
    if (std::fwrite(data, 1, size, file_) != size)
        errno_ = errno != 0 ? errno : EIO;
}

bool Output::commit(std::string& error) {
    if (file_ == nullptr) {
        error = "cannot write " + name_ + ": not open";
        return false;
    }
    if (file_ == stdout) {
        if (std::fflush(stdout) != 0 && errno_ == 0)
            errno_ = errno;
        file_ = nullptr;
    } else {
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0 && errno_ == 0)
            errno_ = errno;
    }
    if (errno_ == 0 && !tempPath_.empty()) {
        if (const int failure = detail::replaceFile(tempPath_, path_); failure != 0)
            errno_ = failure;
        else
            tempPath_.clear();
    }
    if (errno_ != 0) {
        error = "cannot write " + name_ + ": " + reason(errno_);
        discard();
        return false;
    }
    return true;
}

void Output::discard() {
    if (file_ != nullptr && file_ != stdout)
        std::fclose(file_);
    file_ = nullptr;
    // Only ever the temporary file: the target itself is never removed.
    if (!tempPath_.empty())
        detail::removeTemporary(tempPath_);
    tempPath_.clear();
}

} // namespace cli

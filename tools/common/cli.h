// The command-line conventions every DERIVAR tool follows: options parsed by
// getopt_long (so "--opt value", "--opt=value", "-o value" and "-ovalue" all
// work), -h/--help and --version answered the same way everywhere, errors as
// one line "<tool>: <problem>", and outputs whose write errors are never lost.
//
// Exit statuses, the same for every tool:
//   0  success
//   1  bad input (a file that cannot be read or parsed) or a failed write
//   2  bad usage (unknown option, missing or extra argument, malformed value)
//
// Single-threaded by nature: getopt_long keeps its state in globals, so one
// Parser at a time, from main().
#pragma once

#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;

// One option a command accepts. `key` is what Parser::next() returns for it:
// the short letter when it has one ('o' for -o), otherwise a number from
// kLongOnly up. `name` is the long name without dashes, or null for a
// short-only option.
struct Option {
    int key;
    const char* name;
    bool takesValue;
};
inline constexpr int kLongOnly = 256;

// Who is talking: `tool` prefixes every message and the version line;
// `command` is what the hint line tells the user to ask for help
// ("derivar-song render" for a subcommand, else the tool's name).
struct Program {
    const char* tool;
    const char* command;
    const char* help; // the whole --help text, printed as is
};

// Walks argv with getopt_long. -h, --help and --version are added to every
// option table and answered here. Typical use:
//
//   cli::Parser args(program, argc, argv, {{'o', nullptr, true}});
//   for (int key; (key = args.next()) != cli::Parser::kEnd;)
//       switch (key) { case 'o': out = args.value(); break;
//                      case cli::Parser::kStop: return args.status(); }
class Parser {
  public:
    static constexpr int kEnd = -1;  // options used up; operands() holds the rest
    static constexpr int kStop = -2; // help, version or a usage error: exit with status()

    // With `stopAtOperand` options end at the first operand (for a command
    // word followed by that command's own options); otherwise options and
    // operands may come in any order, and "--" ends the options.
    Parser(const Program& program, int argc, char** argv, std::initializer_list<Option> options,
           bool stopAtOperand = false);

    int next();
    // The value of the option next() just returned.
    const char* value() const { return value_; }
    // The arguments that are not options, in order (valid once next() gave kEnd).
    std::vector<std::string> operands() const;
    // Where the operands start in argv (valid once next() gave kEnd).
    int operandIndex() const;
    int status() const { return status_; }

    // Reports a usage problem found by the caller; returns kUsage.
    int usageError(const std::string& problem) const;

  private:
    std::string spelling(int key) const;
    int refuse(const std::string& problem);

    Program program_;
    int argc_;
    char** argv_;
    std::vector<Option> options_;
    std::string shortSpec_;
    std::vector<::option> longSpec_;
    const char* value_ = nullptr;
    int status_ = kSuccess;
};

// Prints "<tool>: <problem>" on stderr and returns kFailure: for bad input
// and I/O errors, where a hint about --help would not help.
int fail(const char* tool, const std::string& problem);

// Flushes standard output and checks that everything printed reached it
// (so `tool > /dev/full` fails). Returns `status` when it did, otherwise
// reports the error and returns kFailure (or `status` if that already says
// something failed). Call it last: `return cli::finishStdout(tool, run(...));`
int finishStdout(const char* tool, int status);

// Reads a whole file of at most `limit` bytes. A regular file's size is
// checked before anything is read; anything else (a device, a pipe) is read
// until it ends or goes past the limit, so even an endless input costs at
// most `limit` bytes of memory. On failure returns false with `error` =
// "cannot open 'PATH': reason", "cannot read 'PATH': reason" or
// "cannot read 'PATH': larger than 8 MiB" (the limit in MiB when it is whole
// MiB, else in bytes).
bool readFile(const std::string& path, std::string& bytes, std::string& error,
              std::size_t limit = SIZE_MAX);

// Reports "<tool>: out of memory" without allocating anything, for a
// std::bad_alloc caught in main(); returns kFailure.
int outOfMemory(const char* tool);

// A tool's main(): runs `run`, then checks standard output (finishStdout);
// memory running out anywhere is one line and kFailure, never an abort.
int runTool(const char* tool, int (*run)(int, char**), int argc, char** argv);

// Writes `size` bytes to `path` ("-" for standard output) through an Output:
// all of them or, on failure, nothing and one line on stderr. Returns the
// exit status.
int writeWhole(const char* tool, const std::string& path, const void* data, std::size_t size);

// A file a tool writes. "-" is standard output. A new path or an existing
// regular file is written to a temporary file beside it and renamed over it
// by commit(), so a failed or abandoned write leaves the old file (or none)
// and never a partial one; the replacement keeps an existing file's mode.
// A symbolic link to a regular file has that file replaced the same way and
// stays a link. Anything else (a device, a pipe, a dangling link) is written
// directly and never removed.
class Output {
  public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output(); // without a successful commit(): drops the temporary file

    // Opens `path` for writing. On failure returns false with `error` =
    // "cannot create 'PATH': reason".
    bool open(const std::string& path, std::string& error);
    // Appends bytes; after the first failure further writes are skipped and
    // commit() reports it.
    void write(const void* data, std::size_t size);
    // Flushes and closes the output, then renames the temporary file over the
    // target. Returns false with `error` = "cannot write 'PATH': reason" if
    // any write, the flush, the close or the rename failed.
    bool commit(std::string& error);

    // How messages name the output: the quoted path, or "standard output".
    const std::string& name() const { return name_; }

  private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string path_;     // the target (for a link to a file, that file)
    std::string tempPath_; // the file written when replacing by rename, else empty
    std::string name_;
    int errno_ = 0; // the first write failure, 0 while all went well
};

} // namespace cli

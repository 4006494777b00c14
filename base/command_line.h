// The command line every DERIVAR program reads the same way, the game and the
// tools alike: options parsed by getopt_long (so "--opt value", "--opt=value",
// "-o value" and "-ovalue" all work), -h/--help and --version answered the
// same way everywhere, errors as one line "<program>: <problem>" (a usage
// error followed by a hint to --help), and a standard output whose write
// errors are never lost.
//
// Exit statuses, the same for every program:
//   0  success
//   1  bad input (a file that cannot be read or parsed) or a failed write
//   2  bad usage (unknown option, missing or extra argument, malformed value)
//
// Single-threaded by nature: getopt_long keeps its state in globals, so one
// Parser at a time, from main().
#pragma once

#include <getopt.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace base {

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

// Who is talking and where: `tool` prefixes every message and the version
// line; `command` is what the hint line tells the user to ask for help
// ("derivar-song render" for a subcommand, else the program's name). Help and
// version go to `out`, messages to `err`.
struct Program {
    const char* tool;
    const char* command;
    const char* help; // the whole --help text, printed as is
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Walks argv with getopt_long. -h, --help and --version are added to every
// option table and answered here. Typical use:
//
//   base::Parser args(program, argc, argv, {{'o', nullptr, true}});
//   for (int key; (key = args.next()) != base::Parser::kEnd;)
//       switch (key) { case 'o': out = args.value(); break;
//                      case base::Parser::kStop: return args.status(); }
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

    // Reports a usage problem found by the caller, then the hint
    // "Try 'COMMAND --help' for more information."; returns kUsage.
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

// Prints "<tool>: <problem>" on `err` and returns kFailure: for bad input
// and I/O errors, where a hint about --help would not help. A problem in a
// file is worded by base::fileProblem (message.h): "<tool>: FILE:LINE: what".
int fail(const char* tool, const std::string& problem, std::FILE* err = stderr);

// Flushes `out` (standard output) and checks that everything printed reached
// it (so `tool > /dev/full` fails). Returns `status` when it did, otherwise
// reports "standard output: cannot write: reason" on `err` and returns
// kFailure (or `status` if that already says something failed).
int finishOutput(const char* tool, int status, std::FILE* out = stdout, std::FILE* err = stderr);

// Reports "<tool>: out of memory" without allocating anything, for a
// std::bad_alloc caught in main(); returns kFailure.
int outOfMemory(const char* tool);

// A tool's main(): puts standard output in binary mode (the bytes exactly as
// written, on every system), has a stopping signal remove the temporary file
// of an output being written (removeTemporaryFilesOnSignal, output.h), runs
// `run`, then checks standard output (finishOutput); memory running out
// anywhere is one line and kFailure, never an abort.
int runTool(const char* tool, int (*run)(int, char**), int argc, char** argv);

} // namespace base

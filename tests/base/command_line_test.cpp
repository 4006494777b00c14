// The command-line parser in process: what each argument list gives the
// caller, and what it prints where. The tools' programs and the game's
// options are built on it; their own tests check their tables.
#include "base/command_line.h"
#include "tests/base/captured_run.h"

#include "derivar_version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Option keys for the long options are numbered on from base::kLongOnly, while -o uses its own
// character 'o' as its key.
enum Key { kCount = base::kLongOnly, kQuiet, kQuick };

// What one run of the parser gave: the options and operands it returned, the status (-1 until
// parse sets it) and the text it wrote to each stream.
struct Parsed {
    std::vector<std::string> got; // "key=value" per option, then the operands
    int status = -1;
    std::string out, err;
};

// Parses `args` against -o VALUE, --count N, --quiet and --quick, as the
// program "prog" whose help command is "prog cmd".
Parsed parse(std::vector<std::string> args, bool stopAtOperand = false) {
    // The program name goes first, as main() gets argv, so args.size() counts it too.
    args.insert(args.begin(), "prog");
    // argv points into `args`, which lives until parse returns, so the pointers stay valid while
    // the parser uses them.
    std::vector<char*> argv = argvOf(args);
    // Temporary files catch what the parser writes, so a test can compare the exact text sent to
    // each stream.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Parsed run;
    // Each row gives a key, a long name (nullptr leaves -o with no long form) and whether the
    // option takes a value.
    base::Parser parser({"prog", "prog cmd", "the help\n", out, err}, int(args.size()), argv.data(),
                        {{'o', nullptr, true},
                         {kCount, "count", true},
                         {kQuiet, "quiet", false},
                         {kQuick, "quick", false}},
                        stopAtOperand);
    int key;
    // The loop ends on kEnd when every argument is parsed, or on kStop when the parser has already
    // handled help, version or a usage error.
    while ((key = parser.next()) != base::Parser::kEnd && key != base::Parser::kStop) {
        run.got.push_back(std::to_string(key) + "=" + (parser.value() ? parser.value() : ""));
    }
    // On kStop the parser's own status tells which case it was: kSuccess after help or version,
    // kUsage after an error.
    run.status = key == base::Parser::kEnd ? base::kSuccess : parser.status();
    // Operands are read only after kEnd, so a stopped run lists none.
    if (key == base::Parser::kEnd) {
        for (const std::string& operand : parser.operands()) {
            run.got.push_back(operand);
        }
    }
    // readAll rewinds each file before reading and then closes it, so neither file is used after
    // this.
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

// Expected prefixes are built as on the push_back above: the key's number and "=", with the value
// appended by each case.
const std::string o = std::to_string('o') + "=";
const std::string count = std::to_string(kCount) + "=";
const std::string quiet = std::to_string(kQuiet) + "=";

TEST(CommandLine, OptionsValuesAndOperands) {
    struct Case {
        std::vector<std::string> args;
        bool stopAtOperand;
        std::vector<std::string> got;
    };
    // "--cou" and "--quie" are unique prefixes; options come back before all operands; with
    // stopAtOperand, everything from the first operand on is an operand; "--" ends the options;
    // "--count=" gives an empty value.
    const Case cases[] = {
        {.args = {}, .stopAtOperand = false, .got = {}},
        {.args = {"-o", "a", "--count", "3"},
         .stopAtOperand = false,
         .got = {o + "a", count + "3"}},
        {.args = {"-oa", "--count=3"}, .stopAtOperand = false, .got = {o + "a", count + "3"}},
        {.args = {"--cou", "3", "--quie"}, .stopAtOperand = false, .got = {count + "3", quiet}},
        {.args = {"x", "--quiet", "y"}, .stopAtOperand = false, .got = {quiet, "x", "y"}},
        {.args = {"x", "--quiet"}, .stopAtOperand = true, .got = {"x", "--quiet"}},
        {.args = {"--quiet", "--", "--count"}, .stopAtOperand = false, .got = {quiet, "--count"}},
        {.args = {"--count="}, .stopAtOperand = false, .got = {count}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed run = parse(c.args, c.stopAtOperand);
        EXPECT_EQ(run.status, base::kSuccess);
        EXPECT_EQ(run.got, c.got);
        // A good parse prints nothing on either stream.
        EXPECT_EQ(run.out + run.err, "");
    }
}

// "--qu" fits both quiet and quick, so it is ambiguous; "--fast=1" names only the part before '='.
TEST(CommandLine, UsageErrorsAreOneLineAndTheHint) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"--fast=1"}, "unknown option '--fast'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--qu"}, "option '--qu' is ambiguous"},
        {{"--count"}, "--count needs a value"},
        {{"-o"}, "-o needs a value"},
        {{"--quiet=yes"}, "--quiet takes no value"},
    };
    for (const auto& [args, problem] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Parsed run = parse(args);
        EXPECT_EQ(run.status, base::kUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "prog: " + problem + "\nTry 'prog cmd --help' for more information.\n");
    }
}

TEST(CommandLine, HelpAndVersionGoToTheOutputStream) {
    // "--he" is a prefix of help; help stops the parse before "--fast", so that unknown option is
    // never reported.
    for (const char* flag : {"-h", "--help", "--he"}) {
        const Parsed run = parse({"--quiet", flag, "--fast"});
        EXPECT_EQ(run.status, base::kSuccess) << flag;
        EXPECT_EQ(run.out, "the help\n") << flag;
        EXPECT_EQ(run.err, "") << flag;
    }
    const Parsed run = parse({"--version"});
    EXPECT_EQ(run.status, base::kSuccess);
    EXPECT_EQ(run.out, std::string("prog ") + kDerivarVersion + "\n");
}

#ifndef _WIN32
TEST(CommandLine, AnOutputThatCannotBeWrittenFails) {
    // Writes to /dev/full fail, so finishOutput should find the help text could not be written and
    // turn kSuccess into kFailure with one message on err.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    std::fputs("the help\n", full);
    EXPECT_EQ(base::finishOutput("prog", base::kSuccess, full, err), base::kFailure);
    // A run that failed already said why: no second message.
    std::fputs("more\n", full);
    EXPECT_EQ(base::finishOutput("prog", base::kUsage, full, err), base::kUsage);
    std::fclose(full);
    EXPECT_EQ(readAll(err), "prog: standard output: cannot write: No space left on device\n");
}
#endif

} // namespace

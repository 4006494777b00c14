// The game's command line: what each argument list settles, prints and
// returns.
#include "app/options.h"
#include "tests/base/captured_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a parse settled, with everything it wrote to standard output and standard error.
struct Outcome {
    ParsedOptions parsed;
    std::string out;
    std::string err;
};

// Parses args as the game's arguments after the program name 'derivar', with two temporary files
// standing for standard output and standard error, then reads back what each holds.
Outcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "derivar");
    std::vector<char*> argv = argvOf(args);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome run;
    // argc counts the program name put in front.
    run.parsed = parseGameOptions(static_cast<int>(args.size()), argv.data(), out, err);
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

struct PlayCase {
    std::vector<std::string> args;
    StartMode start;
    bool music;
};

// With no arguments the game asks how to start and plays music; a flag given twice is accepted,
// and --full, an unambiguous prefix of --fullscreen, counts as that option. None of these prints
// anything.
TEST(GameOptionsTest, OptionsThatPlay) {
    const PlayCase cases[] = {
        // clang-format off
        {{},                             StartMode::Ask,        true},
        {{"--windowed"},                 StartMode::Windowed,   true},
        {{"--fullscreen"},               StartMode::Fullscreen, true},
        {{"--no-music"},                 StartMode::Ask,        false},
        {{"--no-music", "--fullscreen"}, StartMode::Fullscreen, false},
        {{"--windowed", "--windowed"},   StartMode::Windowed,   true},
        {{"--full"},                     StartMode::Fullscreen, true}, // unambiguous prefix
        // clang-format on
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = parse(c.args);
        EXPECT_TRUE(run.parsed.run);
        EXPECT_EQ(run.parsed.options.start, c.start);
        EXPECT_EQ(run.parsed.options.music, c.music);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

struct SessionCase {
    std::vector<std::string> args;
    // Empty when no --seed was given.
    std::optional<std::uint32_t> seed;
    // The expected recordPath and replayPath; empty means the option was not given.
    const char* record;
    const char* replay;
};

// Seeds run from 0 to 4294967295 and are read in decimal, so 007 gives 7; the last --seed wins;
// '-' is taken as a record path like any other; and --rep is a prefix of --replay only, unlike the
// ambiguous --re.
TEST(GameOptionsTest, SeedRecordAndReplay) {
    const SessionCase cases[] = {
        // clang-format off
        {{},                                    std::nullopt, "",       ""},
        {{"--seed", "0"},                       0u,           "",       ""},
        {{"--seed=4294967295"},                 4294967295u,  "",       ""},
        {{"--seed", "007"},                     7u,           "",       ""},
        {{"--seed", "1", "--seed", "2"},        2u,           "",       ""},
        {{"--record", "game.replay"},           std::nullopt, "game.replay", ""},
        {{"--seed", "9", "--record=-"},         9u,           "-",      ""},
        {{"--replay", "game.replay", "--windowed"}, std::nullopt, "",   "game.replay"},
        {{"--rep=x"},                           std::nullopt, "",       "x"}, // unambiguous prefix
        // clang-format on
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = parse(c.args);
        EXPECT_TRUE(run.parsed.run);
        EXPECT_EQ(run.parsed.options.seed, c.seed);
        EXPECT_EQ(run.parsed.options.recordPath, c.record);
        EXPECT_EQ(run.parsed.options.replayPath, c.replay);
        EXPECT_EQ(run.err, "");
    }
}

TEST(GameOptionsTest, HelpAndVersionPrintToStdoutAndStop) {
    // --he counts as a prefix of --help; help still loses to a stray argument before it, as
    // 'level3 --help' below shows.
    for (const char* flag : {"-h", "--help", "--he"}) {
        SCOPED_TRACE(flag);
        // Help wins wherever it stands, even after an option that plays.
        Outcome run = parse({"--windowed", flag});
        EXPECT_FALSE(run.parsed.run);
        EXPECT_EQ(run.parsed.exitCode, 0);
        EXPECT_EQ(run.out.rfind("Usage: derivar", 0), 0u) << run.out;
        // The help text names every option and the exit statuses.
        for (const char* option : {"--windowed", "--fullscreen", "--no-music", "--seed", "--record",
                                   "--replay", "--scores", "--version"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    // Like help, --version stops with status 0 and writes only to standard output.
    Outcome run = parse({"--version"});
    EXPECT_FALSE(run.parsed.run);
    EXPECT_EQ(run.parsed.exitCode, 0);
    EXPECT_EQ(run.out.rfind("derivar ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.err, "");
}

struct BadCase {
    std::vector<std::string> args;
    const char* problem; // the first line after "derivar: ", or null when accepted
};

// Every refusal exits 2 with nothing on standard output and exactly two lines on standard error.
// The seed's messages tell apart a sign, a value past 4294967295, a non-decimal form, trailing
// text and an empty value; a conflict reads the same whichever option came first.
TEST(GameOptionsTest, BadArgumentsAreOneLineWithAHintAndExitTwo) {
    const BadCase cases[] = {
        // clang-format off
        {{"--fast"},                     "unknown option '--fast'"},
        {{"-x"},                         "unknown option '-x'"},
        {{"--re", "x"},                  "option '--re' is ambiguous"},
        {{"level3"},                     "unexpected argument 'level3'"},
        {{"level3", "--help"},           "unexpected argument 'level3'"},
        {{"--windowed", "extra"},        "unexpected argument 'extra'"},
        {{"--windowed=yes"},             "--windowed takes no value"},
        {{"--windowed", "--fullscreen"}, "--windowed cannot be used with --fullscreen"},
        {{"--fullscreen", "--windowed"}, "--windowed cannot be used with --fullscreen"},
        {{"--seed", "-1"},               "--seed must be 0..4294967295 without a sign, not '-1'"},
        {{"--seed", "+1"},               "--seed must be 0..4294967295 without a sign, not '+1'"},
        {{"--seed=4294967296"},          "--seed must be 0..4294967295, not 4294967296"},
        {{"--seed", "99999999999999999999999"},
                                         "--seed must be 0..4294967295, not 99999999999999999999999"},
        {{"--seed", "0x10"},             "--seed must be a decimal number, not '0x10'"},
        {{"--seed", "12 "},              "--seed must be a number, not '12 '"},
        {{"--seed="},                    "--seed must be a number, not empty text"},
        {{"--seed"},                     "--seed needs a value"},
        {{"--record"},                   "--record needs a value"},
        {{"--record", ""},               "--record needs a file name"},
        {{"--replay="},                  "--replay needs a file name"},
        {{"--record", "a", "--replay", "b"}, "--record cannot be used with --replay"},
        {{"--replay", "b", "--record=a"},    "--record cannot be used with --replay"},
        {{"--seed", "5", "--replay", "b"},   "--seed cannot be used with --replay (the replay holds it)"},
        {{"--replay", "b", "--seed", "5"},   "--seed cannot be used with --replay (the replay holds it)"},
        {{"--"},                         nullptr}, // accepted: ends the options
        {{"--", "--help"},               "unexpected argument '--help'"}, // after "--" it is an argument
        // clang-format on
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = parse(c.args);
        // A null problem marks a case that parses and plays.
        if (c.problem == nullptr) {
            EXPECT_TRUE(run.parsed.run);
            EXPECT_EQ(run.err, "");
            continue;
        }
        EXPECT_FALSE(run.parsed.run);
        EXPECT_EQ(run.parsed.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // The same two lines as every tool's usage errors.
        EXPECT_EQ(run.err, std::string("derivar: ") + c.problem +
                               "\nTry 'derivar --help' for more information.\n");
    }
}

TEST(GameOptionsTest, HelpThatCannotBeWrittenFails) {
    // /dev/full accepts the open but fails each write with no space left, so the help cannot be
    // written.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::string name = "derivar", flag = "--help";
    // argv ends in a null pointer as main's does; the argc of 2 counts the two strings.
    char* argv[] = {name.data(), flag.data(), nullptr};
    std::FILE* err = std::tmpfile();
    ParsedOptions parsed = parseGameOptions(2, argv, full, err);
    std::fclose(full);
    EXPECT_FALSE(parsed.run);
    // A failed write of the help gives status 1 rather than 0, and standard error names the stream
    // and the system's reason.
    EXPECT_EQ(parsed.exitCode, 1);
    EXPECT_EQ(readAll(err), "derivar: standard output: cannot write: No space left on device\n");
}

} // namespace

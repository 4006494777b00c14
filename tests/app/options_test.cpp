// The game's command line: what each argument list settles, prints and
// returns.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Outcome {
    ParsedOptions parsed;
    std::string out;
    std::string err;
};

std::string readAll(std::FILE* f) {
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

Outcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "derivar");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome run;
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
    std::optional<std::uint32_t> seed;
    const char* record;
    const char* replay;
};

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
    for (const char* flag : {"-h", "--help", "--he"}) {
        SCOPED_TRACE(flag);
        // Help wins wherever it stands, even after an option that plays.
        Outcome run = parse({"--windowed", flag});
        EXPECT_FALSE(run.parsed.run);
        EXPECT_EQ(run.parsed.exitCode, 0);
        EXPECT_EQ(run.out.rfind("Usage: derivar", 0), 0u) << run.out;
        for (const char* option : {"--windowed", "--fullscreen", "--no-music", "--seed", "--record",
                                   "--replay", "--version"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
        EXPECT_NE(run.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    Outcome run = parse({"--version"});
    EXPECT_FALSE(run.parsed.run);
    EXPECT_EQ(run.parsed.exitCode, 0);
    EXPECT_EQ(run.out.rfind("derivar ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.err, "");
}

struct BadCase {
    std::vector<std::string> args;
    const char* named; // the argument the error line must quote
};

TEST(GameOptionsTest, BadArgumentsAreNamedWithAHintAndExitTwo) {
    const BadCase cases[] = {
        // clang-format off
        {{"--fast"},                     "'--fast'"},
        {{"-x"},                         "'-x'"},
        {{"level3"},                     "'level3'"},
        {{"--windowed", "extra"},        "'extra'"},
        {{"--windowed=yes"},             "'--windowed=yes'"},
        {{"--windowed", "--fullscreen"}, "'--fullscreen'"},
        {{"--seed", "-1"},               "'-1'"},
        {{"--seed", "+1"},               "'+1'"},
        {{"--seed=4294967296"},          "'4294967296'"},
        {{"--seed", "99999999999999999999999"}, "'99999999999999999999999'"},
        {{"--seed", "0x10"},             "'0x10'"},
        {{"--seed", "12 "},              "'12 '"},
        {{"--seed="},                    "''"},
        {{"--seed"},                     "'--seed'"},
        {{"--record"},                   "'--record'"},
        {{"--record", ""},               "'--record'"},
        {{"--replay="},                  "'--replay='"},
        {{"--record", "a", "--replay", "b"}, "'--replay'"},
        {{"--replay", "b", "--record=a"},    "'--record=a'"},
        {{"--seed", "5", "--replay", "b"},   "'--replay'"},
        {{"--replay", "b", "--seed", "5"},   "'--seed'"},
        {{"--"},                         nullptr}, // accepted: ends the options
        {{"--", "--help"},               "'--help'"}, // after "--" it is an argument
        // clang-format on
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Outcome run = parse(c.args);
        if (c.named == nullptr) {
            EXPECT_TRUE(run.parsed.run);
            continue;
        }
        EXPECT_FALSE(run.parsed.run);
        EXPECT_EQ(run.parsed.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("derivar: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Try 'derivar --help'"), std::string::npos) << run.err;
        // One line for the problem, one for the hint.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    }
}

TEST(GameOptionsTest, RefusalsSayWhatIsAllowed) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--seed", "-1"}, "derivar: --seed must be a whole number 0..4294967295, not '-1'"},
        {{"--seed", "5", "--replay", "b"}, "exclude each other (the replay holds its seed)"},
        {{"--record", "a", "--replay", "b"}, "--record and --replay exclude each other"},
        {{"--replay"}, "a value must follow '--replay'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_NE(parse(args).err.find(message), std::string::npos) << parse(args).err;
    }
}

TEST(GameOptionsTest, HelpThatCannotBeWrittenFails) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::string name = "derivar", flag = "--help";
    char* argv[] = {name.data(), flag.data(), nullptr};
    std::FILE* err = std::tmpfile();
    ParsedOptions parsed = parseGameOptions(2, argv, full, err);
    std::fclose(full);
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitCode, 1);
    const std::string said = readAll(err);
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
}

} // namespace

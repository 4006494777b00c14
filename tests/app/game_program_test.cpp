// The game program's own command line, run as a user runs it: help and the
// version on standard output with status 0, a bad command line on standard
// error with status 2, whether the output goes to a file or a pipe. On
// Windows the game is a windowed program, which has no console of its own:
// this is what shows that its answers still reach whoever started it.
#include "derivar_version.h"
#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kGame = commandline::program(DERIVAR_GAME);

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return commandline::fromTextMode(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

class GameProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("game_program_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(GameProgram, AnswersTheCommandLineOnItsStandardStreams) {
    struct Case {
        const char* args;
        int status;
        const char* outStarts; // what stdout starts with ("" for nothing at all)
        const char* errHas;    // a part of stderr ("" for nothing at all)
    };
    const std::string version = std::string("derivar ") + kDerivarVersion + "\n";
    const Case cases[] = {
        {"--help", 0, "Usage: derivar [OPTION]...\n", ""},
        {"--version", 0, version.c_str(), ""},
        {"--no-such-option", 2, "", "derivar: unknown option '--no-such-option'\n"},
        {"--seed many", 2, "", "Try 'derivar --help' for more information.\n"},
        {"--windowed --fullscreen", 2, "", "--windowed cannot be used with --fullscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path out = dir_ / "out";
        const fs::path err = dir_ / "err";
        EXPECT_EQ(commandline::run(kGame + " " + c.args + commandline::into(out, err)), c.status);
        const std::string said = readText(out);
        const std::string complained = readText(err);
        EXPECT_EQ(said.rfind(c.outStarts, 0), 0u) << said;
        EXPECT_EQ(said.empty(), c.outStarts[0] == '\0') << said;
        EXPECT_NE(complained.find(c.errHas), std::string::npos) << complained;
        EXPECT_EQ(complained.empty(), c.errHas[0] == '\0') << complained;
    }
}

TEST_F(GameProgram, HelpGoesThroughAPipe) {
    // What comes out of the pipe's other end, copied to a file.
    const char* reader = commandline::kWindows ? "more" : "cat";
    const fs::path out = dir_ / "out";
    EXPECT_EQ(
        commandline::run(kGame + " --help | " + reader + " >" + commandline::quoted(out.string())),
        0);
    const std::string said = readText(out);
    EXPECT_EQ(said.rfind("Usage: derivar [OPTION]...\n", 0), 0u) << said;
    EXPECT_NE(said.find("Exit status"), std::string::npos) << said;
}

} // namespace

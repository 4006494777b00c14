// derivar-songc run as a program: it writes what compileSong() gives, and
// exits 1 for a source or file error, 2 for bad usage.
#include "tools/songc/song_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SongcCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the cases side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("songc_cli_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same test name and process id left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "good.song") << kGood;
        std::ofstream(dir_ / "bad.song") << "song \"X\"\ntempo 3\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool through the shell with stdout and stderr sent to files in the scratch folder.
    // It returns the exit status, or -1 if the tool did not exit normally. Arguments go in
    // unquoted, so callers quote paths with p.
    int run(const std::string& args) {
        std::string command = "'" + std::string(DERIVAR_SONGC_TOOL) + "' " + args + " >'" +
                              (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
        int raw = std::system(command.c_str());
        err_ = readText(dir_ / "err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // p("") names the scratch folder itself, which the "Is a directory" case uses as a source.
    std::string p(const char* name) const { return "'" + (dir_ / name).string() + "'"; }

    // The source declares layout V.2, so compiling with no flag (Declared) gives V.2.
    static constexpr const char* kGood = "layout V.2\n"
                                         "table w sine\n"
                                         "synth a\n  wave w\nend\n"
                                         "pattern p\n  C-3 a\n  --- *15\nend\n"
                                         "steps\n  p | p | p | p\nend\n";
    fs::path dir_;
    std::string err_;
};

// For each flag, the file written must equal compileSong's module for the matching layout byte for
// byte.
TEST_F(SongcCli, WritesTheCompiledModuleInTheChosenLayout) {
    struct Case {
        const char* flag;
        SongLayout layout;
    };
    for (const Case& c : {Case{"", SongLayout::Declared}, Case{"--v3", SongLayout::V3},
                          Case{"--v2", SongLayout::V2}}) {
        SCOPED_TRACE(c.flag);
        ASSERT_EQ(run(p("good.song") + " -o " + p("m.mod") + " " + c.flag), 0) << err_;
        std::string got = readText(dir_ / "m.mod");
        CompileResult want = compileSong(kGood, c.layout);
        ASSERT_TRUE(want.ok());
        EXPECT_EQ(got, std::string(want.module.begin(), want.module.end()));
        // Bytes 26 to 28 of the module hold the layout tag; only --v3 changes it from the source's
        // V.2.
        EXPECT_EQ(got.substr(26, 3), c.layout == SongLayout::V3 ? "V.3" : "V.2");
    }
}

TEST_F(SongcCli, SourceErrorsExitOneAndNameTheLine) {
    EXPECT_EQ(run(p("bad.song") + " -o " + p("m.mod")), 1);
    EXPECT_EQ(err_, (dir_ / "bad.song").string() + ": line 2: unknown statement 'tempo'\n");
    // A source error must not leave even a partial module behind.
    EXPECT_FALSE(fs::exists(dir_ / "m.mod"));
}

TEST_F(SongcCli, UsageErrorsExitTwoAndFileErrorsOne) {
    struct Case {
        std::string args;
        int status;
        std::string first; // first line of stderr
    };
    const Case cases[] = {
        {"", 2, "derivar-songc: no source file"},
        {p("good.song"), 2, "derivar-songc: no output file (-o MODULE)"},
        {p("good.song") + " -o", 2, "derivar-songc: -o needs a value"},
        {p("good.song") + " -o " + p("m.mod") + " --v2 --v3", 2,
         "derivar-songc: --v2 and --v3 exclude each other"},
        {p("good.song") + " -o " + p("m.mod") + " --v4", 2, "derivar-songc: unknown option '--v4'"},
        {p("good.song") + " " + p("bad.song") + " -o " + p("m.mod"), 2,
         "derivar-songc: more than one source file"},
        {p("none.song") + " -o " + p("m.mod"), 1,
         "derivar-songc: cannot open '" + (dir_ / "none.song").string() +
             "': No such file or directory"},
        {p("") + " -o " + p("m.mod"), 1,
         "derivar-songc: cannot read '" + (dir_ / "").string() + "': Is a directory"},
        {p("good.song") + " -o " + p("no/dir.mod"), 1,
         "derivar-songc: cannot create '" + (dir_ / "no/dir.mod").string() +
             "': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), c.status);
        // Only the text before the first newline is compared, so any further lines on stderr go
        // unchecked.
        EXPECT_EQ(err_.substr(0, err_.find('\n')), c.first);
    }
}

} // namespace

// derivar-songc run as a program: it writes what compileSong() gives, and
// exits 1 for a source or file error, 2 for bad usage.
#include "tools/songc/song_compiler.h"

#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "good.song") << kGood;
        std::ofstream(dir_ / "bad.song") << "song \"X\"\ntempo 3\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program (after `prefix`, a command that starts it) with `args`.
    int run(const std::string& args, const std::string& prefix = "") {
        // No earlier command's output may pass for this one's.
        fs::remove(dir_ / "out");
        fs::remove(dir_ / "err");
        const int status =
            commandline::run(prefix + commandline::program(DERIVAR_SONGC_TOOL) + " " + args +
                             commandline::into(dir_ / "out", dir_ / "err"));
        err_ = commandline::fromTextMode(readText(dir_ / "err"));
        return status;
    }
    std::string p(const char* name) const { return commandline::quoted((dir_ / name).string()); }

    static constexpr const char* kGood = "layout V.2\n"
                                         "table w sine\n"
                                         "synth a\n  wave w\nend\n"
                                         "pattern p\n  C-3 a\n  --- *15\nend\n"
                                         "steps\n  p | p | p | p\nend\n";
    fs::path dir_;
    std::string err_;
};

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
        EXPECT_EQ(got.substr(26, 3), c.layout == SongLayout::V3 ? "V.3" : "V.2");
    }
}

TEST_F(SongcCli, SourceErrorsExitOneAndNameTheLine) {
    EXPECT_EQ(run(p("bad.song") + " -o " + p("m.mod")), 1);
    EXPECT_EQ(err_,
              "derivar-songc: " + (dir_ / "bad.song").string() + ":2: unknown statement 'tempo'\n");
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
         "derivar-songc: " + (dir_ / "none.song").string() +
             ": cannot open: No such file or directory"},
        {p("") + " -o " + p("m.mod"), 1,
         "derivar-songc: " + (dir_ / "").string() + ": cannot read: Is a directory"},
        {p("good.song") + " -o " + p("no/dir.mod"), 1,
         "derivar-songc: " + (dir_ / "no/dir.mod").string() +
             ": cannot create: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_EQ(err_.substr(0, err_.find('\n')), c.first);
    }
}

// A source is read only up to 4 MiB: a larger file is refused before it is
// read, and an endless input once it passes the limit.
TEST_F(SongcCli, ASourceIsAtMostFourMiB) {
    constexpr size_t kLimit = size_t(4) << 20;
    // Exactly 4 MiB: the song, then comment lines to fill it.
    std::string text = kGood;
    const std::string filler = "# " + std::string(60, '-') + "\n";
    while (text.size() + filler.size() <= kLimit) {
        text += filler;
    }
    text += '#';
    text.append(kLimit - text.size() - 1, '.');
    text += '\n';
    ASSERT_EQ(text.size(), kLimit);
    std::ofstream(dir_ / "full.song", std::ios::binary) << text;
    EXPECT_EQ(run(p("full.song") + " -o " + p("m.mod")), 0) << err_;
    EXPECT_EQ(readText(dir_ / "m.mod").size(), compileSong(kGood).module.size());

    std::ofstream(dir_ / "over.song", std::ios::binary) << text << "\n";
    EXPECT_EQ(run(p("over.song") + " -o " + p("n.mod")), 1);
    EXPECT_EQ(err_, "derivar-songc: " + (dir_ / "over.song").string() +
                        ": cannot read: larger than 4 MiB\n");
    EXPECT_FALSE(fs::exists(dir_ / "n.mod"));

    // Endless inputs: devices that only POSIX systems have.
    if (!commandline::kWindows) {
        EXPECT_EQ(run("/dev/zero -o " + p("z.mod")), 1);
        EXPECT_EQ(err_, "derivar-songc: /dev/zero: cannot read: larger than 4 MiB\n");
        EXPECT_EQ(run("/dev/stdin -o " + p("y.mod") + " < /dev/zero"), 1);
        EXPECT_EQ(err_, "derivar-songc: /dev/stdin: cannot read: larger than 4 MiB\n");
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under a cap on address space (prlimit, from util-linux) the program ends
// with one line and status 1, never an abort: an endless input stops at the
// size limit, and a compile that needs more memory than it may have says so.
// AddressSanitizer reserves terabytes of address space, so not there.
TEST_F(SongcCli, UnderAMemoryCapItFailsWithOneLine) {
    if (commandline::kWindows) {
        GTEST_SKIP() << "prlimit (util-linux) caps a Linux process's address space; Windows "
                        "has no such command, nor /dev/zero";
    }
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space cap";
    }
    if (std::system("prlimit --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no prlimit";
    }
    EXPECT_EQ(run("/dev/zero -o " + p("z.mod"), "prlimit --as=1000000000 "), 1);
    EXPECT_EQ(err_, "derivar-songc: /dev/zero: cannot read: larger than 4 MiB\n");

    // 65535 patterns and steps: some 50 MB to compile, well over the cap.
    std::ofstream big(dir_ / "big.song", std::ios::binary);
    big << "table w sine\nsynth a\n  wave w\nend\n";
    for (int i = 0; i < 65535; ++i) {
        big << "pattern p" << i << "\n  C-3 a | --- *15\nend\n";
    }
    big << "steps\n";
    for (int i = 0; i < 65535; ++i) {
        big << "  p" << i << " | p0 | p0 | p0\n";
    }
    big << "end\n";
    big.close();
    EXPECT_EQ(run(p("big.song") + " -o " + p("big.mod")), 0) << err_;
    EXPECT_EQ(run(p("big.song") + " -o " + p("capped.mod"), "prlimit --as=24000000 "), 1);
    EXPECT_EQ(err_, "derivar-songc: out of memory\n");
    EXPECT_FALSE(fs::exists(dir_ / "capped.mod"));
}

} // namespace

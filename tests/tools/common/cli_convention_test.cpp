// The command line the four tools share, checked on the built programs:
// help and version on stdout with status 0, usage errors on stderr with a
// hint and status 2, bad input and failed writes with status 1, "--opt=value"
// as good as "--opt value", "-" as standard output, and outputs that are
// either written whole or not at all.
#include "derivar_version.h"
#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using commandline::kWindows;
using commandline::quoted;

// The programs as a command line starts them.
const std::string kSim = commandline::program(DERIVAR_SIM_TOOL);
const std::string kSong = commandline::program(DERIVAR_SONG_TOOL);
const std::string kSongc = commandline::program(DERIVAR_SONGC_TOOL);
const std::string kAtlas = commandline::program(DERIVAR_ATLAS_TOOL);

// The most a tool reads of a module or a key script.
constexpr std::uintmax_t kInputLimit = 8 << 20;

constexpr const char* kSource = "table w sine\n"
                                "synth a\n  wave w\nend\n"
                                "pattern p\n  C-3 a\n  --- *15\nend\n"
                                "steps\n  p | p | p | p\nend\n";

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ToolCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the cases side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("tool_cli_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        std::ofstream(dir_ / "good.song") << kSource;
        std::ofstream(dir_ / "bad.song") << "song \"X\"\ntempo 3\n";
        std::ofstream(dir_ / "bad.mod") << "not a module";
        std::ofstream(dir_ / "bad.keys") << "1 space down\n";
        std::ofstream(dir_ / "good.keys") << "2 f1 down\n3 f1 up\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string p(const std::string& name) const { return quoted((dir_ / name).string()); }

    // Runs `command` through the command interpreter in the empty folder
    // work/, with stdout going to `stdoutTo` (a file in the scratch folder by
    // default). Only sh groups a list of commands (some cases run several).
    Outcome run(const std::string& command, const std::string& stdoutTo = "") const {
        const std::string out = stdoutTo.empty() ? p("stdout") : stdoutTo;
        const std::string line =
            kWindows ? "cd /d " + p("work") + " && " + command + " >" + out + " 2>" + p("stderr")
                     : "cd " + p("work") + " && { " + command + "; } >" + out + " 2>" + p("stderr");
        // No earlier command's output may pass for this one's.
        fs::remove(dir_ / "stdout");
        fs::remove(dir_ / "stderr");
        Outcome r;
        r.status = commandline::run(line);
        r.out = stdoutTo.empty() ? readText(dir_ / "stdout") : "";
        r.err = commandline::fromTextMode(readText(dir_ / "stderr"));
        return r;
    }

    // What the tool left in its working folder (none of these commands should
    // leave anything there).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "work")) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(ToolCli, HelpGoesToStdoutWithTheExitCodesAndFormats) {
    struct Case {
        std::string command;
        std::string usage;  // the help's first line starts with this
        std::string format; // the help names the output format
    };
    const Case cases[] = {
        {kSim + " --help", "usage: derivar-sim --seed N", "JSON lines"},
        {kSim + " -h", "usage: derivar-sim --seed N", "JSON lines"},
        {kSong + " --help", "usage: derivar-song info", "WAV file"},
        {kSong + " -h", "usage: derivar-song info", "WAV file"},
        {kSong + " info --help", "usage: derivar-song info", "as text on standard"},
        {kSong + " render --help", "usage: derivar-song render", "PCM at 44100 Hz"},
        {kSong + " render -h --chunks 2", "usage: derivar-song render", "WAV file"},
        {kSong + " export -h", "usage: derivar-song export", "byte for byte"},
        {kSongc + " --help", "usage: derivar-songc SOURCE", "module bytes"},
        {kSongc + " -h", "usage: derivar-songc SOURCE", "module bytes"},
        {kAtlas + " --help", "usage: derivar-atlas -o FILE", "24-bit BMP"},
        {kAtlas + " -h", "usage: derivar-atlas -o FILE", "24-bit BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.format), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit status: 0 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("; 2 bad usage.\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(leftovers().empty()) << "help wrote a file: " << leftovers().front();
    }
}

TEST_F(ToolCli, VersionNamesTheToolAndTheVersion) {
    const std::string version = std::string(" ") + kDerivarVersion + "\n";
    struct Case {
        std::string command;
        std::string out;
    };
    const Case cases[] = {
        {kSim + " --version", "derivar-sim" + version},
        {kSong + " --version", "derivar-song" + version},
        {kSong + " render --version", "derivar-song" + version},
        {kSongc + " --version", "derivar-songc" + version},
        {kAtlas + " --version", "derivar-atlas" + version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(leftovers().empty());
    }
}

// Every usage error: one line naming the problem, one hint line, nothing on
// stdout, status 2, and no file written.
TEST_F(ToolCli, UsageErrorsExitTwoWithOneLineAndAHint) {
    struct Case {
        std::string command;
        std::string err;
    };
    const std::string simHint = "Try 'derivar-sim --help' for more information.\n";
    const std::string songHint = "Try 'derivar-song --help' for more information.\n";
    const std::string renderHint = "Try 'derivar-song render --help' for more information.\n";
    const std::string songcHint = "Try 'derivar-songc --help' for more information.\n";
    const std::string atlasHint = "Try 'derivar-atlas --help' for more information.\n";
    const Case cases[] = {
        {kSim + " --seed 1 --frames 1 --fast", "derivar-sim: unknown option '--fast'\n" + simHint},
        {kSim + " --seed 1 --frames 1 --fast=2",
         "derivar-sim: unknown option '--fast'\n" + simHint},
        {kSim + " --seed 1 --frames 1 -x", "derivar-sim: unknown option '-x'\n" + simHint},
        {kSim + " --seed=x --frames 1",
         "derivar-sim: --seed must be a number, not 'x'\n" + simHint},
        {kSim + " --seed 1 --frames 1 --quiet=yes",
         "derivar-sim: --quiet takes no value\n" + simHint},
        {kSim + " --seed 1 --frames 1 extra",
         "derivar-sim: unexpected argument 'extra'\n" + simHint},
        {kSim + " --frames 1 --keys", "derivar-sim: --keys needs a value\n" + simHint},
        {kSong + " --mono", "derivar-song: unknown option '--mono'\n" + songHint},
        {kSong + " play", "derivar-song: unknown command 'play'\n" + songHint},
        {kSong + " render --chunks 1 --mode x -o -",
         "derivar-song: unknown option '--mode'\n" + renderHint},
        {kSong + " render --m x --chunks 1 -o -",
         "derivar-song: option '--m' is ambiguous\n" + renderHint},
        {kSong + " render --chunks=x -o -",
         "derivar-song: --chunks must be a number, not 'x'\n" + renderHint},
        {kSong + " render --chunks 1 -o", "derivar-song: -o needs a value\n" + renderHint},
        {kSong + " export -o - extra", "derivar-song: unexpected argument 'extra'\nTry "
                                       "'derivar-song export --help' for more information.\n"},
        {kSongc + " --v5 " + p("good.song") + " -o -",
         "derivar-songc: unknown option '--v5'\n" + songcHint},
        {kSongc + " " + p("good.song"), "derivar-songc: no output file (-o MODULE)\n" + songcHint},
        {kAtlas, "derivar-atlas: no output file (-o FILE)\n" + atlasHint},
        {kAtlas + " --help-me", "derivar-atlas: unknown option '--help-me'\n" + atlasHint},
        {kAtlas + " -o a.bmp b.bmp", "derivar-atlas: give one output file\n" + atlasHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(leftovers().empty()) << "left " << leftovers().front();
    }
}

// Numbers on the command line are read by one reader: leading zeros are
// fine, blanks, hexadecimal, fractions where a count is wanted, and values out
// of range are not. Every word a message echoes is cut to 40 characters with
// control bytes escaped.
TEST_F(ToolCli, NumbersAndEchoedWordsAreReadAndShownOneWay) {
    struct Same {
        std::string command, canonical;
    };
    const Same same[] = {
        {kSong + " render --chunks 0000000001 -o -", kSong + " render --chunks 1 -o -"},
        {kSong + " render --seconds 0.02 -o -", kSong + " render --chunks 1 -o -"},
        {kSong + " render --seconds .039 -o -", kSong + " render --chunks 2 -o -"},
        {kSim + " --seed 0000000007 --frames 0000000003", kSim + " --seed 7 --frames 3"},
    };
    for (const Same& c : same) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        Outcome expected = run(c.canonical);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(r.out.empty());
        EXPECT_TRUE(r.out == expected.out);
    }

    // ESC [ 2 J as an argument: sh makes it with printf, cmd passes the byte.
    const std::string escape = kWindows ? quoted("\x1B[2J") : "\"$(printf '\\033[2J')\"";
    const std::string digits(100, '9');
    struct Refused {
        std::string command;
        std::string err; // the first line, after the tool's name
    };
    const Refused refused[] = {
        {kSong + " render --seconds 0x10 -o -", "--seconds must be a decimal number, not '0x10'"},
        {kSong + " render --seconds " + quoted(" 5") + " -o -",
         "--seconds must be a number, not ' 5'"},
        {kSong + " render --seconds 5s -o -", "--seconds must be a number, not '5s'"},
        {kSong + " render --seconds 40000.5 -o -", "--seconds must be 0..40000, not 40000.5"},
        {kSong + " render --chunks 1.5 -o -", "--chunks must be a whole number, not '1.5'"},
        {kSong + " render --chunks 1e3 -o -", "--chunks must be a whole number, not '1e3'"},
        {kSong + " render --chunks " + quoted(" 5") + " -o -",
         "--chunks must be a number, not ' 5'"},
        {kSong + " render --chunks " + digits + " -o -",
         "--chunks must be 0..2000000, not " + digits.substr(0, 40) + "..."},
        {kSong + " render --chunks " + escape + " -o -",
         "--chunks must be a number, not '\\x1B[2J'"},
        {kSong + " " + escape, "unknown command '\\x1B[2J'"},
        {kSong + " render --chunks 1 -o - x" + digits,
         "unexpected argument 'x" + digits.substr(0, 39) + "...'"},
        {kSim + " --seed 0x10 --frames 1", "--seed must be a decimal number, not '0x10'"},
        {kSim + " --seed " + quoted(" 5") + " --frames 1", "--seed must be a number, not ' 5'"},
        {kSim + " --seed 1 --frames 1e3", "--frames must be a whole number, not '1e3'"},
        {kSim + " --seed " + digits + " --frames 1",
         "--seed must be 0..4294967295, not " + digits.substr(0, 40) + "..."},
        {kSim + " --seed 1 --frames 1 --" + escape, "unknown option '--\\x1B[2J'"},
        {kSim + " --seed 1 --frames 1 --" + digits,
         "unknown option '--" + digits.substr(0, 38) + "...'"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 2);
        const std::string tool = c.command.rfind(kSim, 0) == 0 ? "derivar-sim" : "derivar-song";
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), tool + ": " + c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Input that cannot be read or is wrong: status 1 and one line, no hint.
TEST_F(ToolCli, BadInputExitsOneWithOneLine) {
    struct Case {
        std::string command;
        std::string err;
    };
    const std::string missing = (dir_ / "missing").string();
    // A sparse file one byte larger than the tools read, and a device that
    // never ends: both refused without holding more than the limit.
    std::ofstream(dir_ / "big").close();
    fs::resize_file(dir_ / "big", kInputLimit + 1);
    const std::string big = (dir_ / "big").string();
    const std::string tooLarge = "': larger than 8 MiB\n";
    std::vector<Case> cases = {
        {kSim + " --seed 1 --frames 1 --keys " + p("big"),
         "derivar-sim: cannot read '" + big + tooLarge},
        {kSong + " info " + p("big"), "derivar-song: cannot read '" + big + tooLarge},
        {kSim + " --seed 1 --frames 1 --keys " + p("missing"),
         "derivar-sim: cannot open '" + missing + "': No such file or directory\n"},
        {kSim + " --seed 1 --frames 1 --keys " + p("bad.keys"),
         "derivar-sim: " + (dir_ / "bad.keys").string() +
             ":1: unknown key 'space' (left, right, up, down, esc, f1, f12 or a code such as "
             "0x25)\n"},
        {kSong + " info " + p("missing"),
         "derivar-song: cannot open '" + missing + "': No such file or directory\n"},
        {kSong + " render --module=" + p("bad.mod") + " --chunks 1 -o out.raw",
         "derivar-song: '" + (dir_ / "bad.mod").string() +
             "' is not a valid module: too short for the header and instrument records\n"},
        {kSongc + " " + p("missing") + " -o out.mod",
         "derivar-songc: cannot open '" + missing + "': No such file or directory\n"},
        {kSongc + " " + p("bad.song") + " -o out.mod",
         (dir_ / "bad.song").string() + ": line 2: unknown statement 'tempo'\n"},
    };
    // A device that never ends: POSIX systems only.
    if (!kWindows) {
        cases.push_back({kSim + " --seed 1 --frames 1 --keys /dev/zero",
                         "derivar-sim: cannot read '/dev/zero" + tooLarge});
        cases.push_back(
            {kSong + " info /dev/zero", "derivar-song: cannot read '/dev/zero" + tooLarge});
        cases.push_back({kSong + " render --module /dev/zero --chunks 1 -o out.raw",
                         "derivar-song: cannot read '/dev/zero" + tooLarge});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(leftovers().empty()) << "left " << leftovers().front();
    }
}

// Inputs of exactly the limit are read whole: a module padded with zeros to
// 8 MiB, a key script padded with blank lines to 8 MiB.
TEST_F(ToolCli, InputsOfTheLimitAreRead) {
    ASSERT_EQ(run(kSong + " export -o " + p("limit.mod")).status, 0);
    fs::resize_file(dir_ / "limit.mod", kInputLimit);
    const std::string script = "2 f1 down\n";
    std::ofstream(dir_ / "limit.keys", std::ios::binary)
        << script << std::string(kInputLimit - script.size(), '\n');
    ASSERT_EQ(fs::file_size(dir_ / "limit.keys"), kInputLimit);
    struct Case {
        std::string command;
        std::string out; // part of what it prints
    };
    const Case cases[] = {
        {kSong + " info " + p("limit.mod"), "name          \"DIZIVED\"\n"},
        {kSim + " --seed 1 --frames 3 --quiet --keys " + p("limit.keys"),
         "{\"frame\":3,\"playing\":1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
}

// Memory running out is one line and status 1, not an abort. Each tool runs
// with an address-space limit 4 MiB above the least it starts with, so the
// few MiB it reads cannot be held.
TEST_F(ToolCli, RunningOutOfMemoryIsOneLineNotAnAbort) {
    if (kWindows) {
        GTEST_SKIP() << "prlimit (util-linux) caps a Linux process's address space; Windows "
                        "has no such command, nor /dev/zero";
    }
    if (std::system("command -v prlimit >/dev/null") != 0) {
        GTEST_SKIP() << "no prlimit";
    }
    struct Case {
        std::string tool, program, args;
    };
    const Case cases[] = {
        {"derivar-song", kSong, "info /dev/zero"},
        {"derivar-song", kSong, "render --module /dev/zero --chunks 1 -o out.raw"},
        {"derivar-sim", kSim, "--seed 1 --frames 1 --keys /dev/zero"},
    };
    const auto limited = [](std::uintmax_t mib, const std::string& command) {
        return "prlimit --as=" + std::to_string(mib << 20) + " " + command;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::uintmax_t least = 0;
        for (std::uintmax_t mib = 4; mib <= 64 && least == 0; ++mib) {
            if (run(limited(mib, c.program + " --version")).status == 0) {
                least = mib;
            }
        }
        if (least == 0) {
            GTEST_SKIP() << c.tool
                         << " does not start in 64 MiB of address space (a sanitizer "
                            "build reserves far more)";
        }
        Outcome r = run(limited(least + 4, c.program + " " + c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.tool + ": out of memory\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(leftovers().empty()) << "left " << leftovers().front();
    }
}

TEST_F(ToolCli, EqualsFormGivesTheSameAsASeparateValue) {
    struct Case {
        std::string spaced, joined;
    };
    const Case cases[] = {
        {kSim + " --seed 7 --frames 30", kSim + " --seed=7 --frames=30"},
        {kSim + " --seed 7 --frames 3 --keys " + p("good.keys") + " --quiet",
         kSim + " --seed=7 --frames=3 --keys=" + p("good.keys") + " --quiet"},
        {kSong + " render --seconds 0.1 --mono -o -", kSong + " render --seconds=0.1 --mono -o-"},
        {kSong + " render --chunks 2 -o -", kSong + " render --chunks=2 -o -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        Outcome spaced = run(c.spaced);
        Outcome joined = run(c.joined);
        EXPECT_EQ(joined.status, spaced.status) << joined.err;
        EXPECT_EQ(joined.err, spaced.err);
        EXPECT_FALSE(joined.out.empty());
        EXPECT_EQ(joined.out, spaced.out);
    }
}

// "-" as the output is standard output, byte for byte what a file gets, and
// no file named "-" appears.
TEST_F(ToolCli, DashWritesToStandardOutput) {
    struct Case {
        std::string toFile; // writes out.bin in the scratch folder
        std::string toStdout;
    };
    const Case cases[] = {
        {kSong + " render --chunks 3 -o " + p("out.bin"), kSong + " render --chunks 3 -o -"},
        {kSong + " export -o " + p("out.bin"), kSong + " export -o -"},
        {kSongc + " " + p("good.song") + " -o " + p("out.bin"), kSongc + " -o - " + p("good.song")},
        {kAtlas + " -o " + p("out.bin"), kAtlas + " -o -"},
        {kAtlas + " " + p("out.bin"), kAtlas + " -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toStdout);
        fs::remove(dir_ / "out.bin");
        Outcome file = run(c.toFile);
        ASSERT_EQ(file.status, 0) << file.err;
        Outcome piped = run(c.toStdout);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_FALSE(piped.out.empty());
        EXPECT_EQ(piped.out, readText(dir_ / "out.bin"));
        EXPECT_TRUE(leftovers().empty()) << "left " << leftovers().front();
    }
}

// A write that fails, whether the output is named with -o or is standard
// output sent to a full device, is status 1 with the reason.
TEST_F(ToolCli, UnwritableOutputExitsOne) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing writes go to /dev/full; Windows has no device that is always "
                    "full";
#else
    struct Case {
        std::string command;
        std::string stdoutTo;
        std::string err;
    };
    const std::string full = ": No space left on device\n";
    const std::string fullStdout = "cannot write standard output" + full;
    const Case cases[] = {
        {kSong + " render --chunks 3 -o /dev/full", "",
         "derivar-song: cannot write '/dev/full'" + full},
        {kSong + " export -o /dev/full", "", "derivar-song: cannot write '/dev/full'" + full},
        {kSongc + " " + p("good.song") + " -o /dev/full", "",
         "derivar-songc: cannot write '/dev/full'" + full},
        {kAtlas + " -o /dev/full", "", "derivar-atlas: cannot write '/dev/full'" + full},
        {kSong + " render --chunks 3 -o -", "/dev/full", "derivar-song: " + fullStdout},
        {kSong + " export -o -", "/dev/full", "derivar-song: " + fullStdout},
        {kSongc + " " + p("good.song") + " -o -", "/dev/full", "derivar-songc: " + fullStdout},
        {kAtlas + " -", "/dev/full", "derivar-atlas: " + fullStdout},
        {kSim + " --seed 1 --frames 1", "/dev/full", "derivar-sim: " + fullStdout},
        {kSim + " --seed 1 --frames 3000", "/dev/full", "derivar-sim: " + fullStdout},
        {kSong + " info", "/dev/full", "derivar-song: " + fullStdout},
        {kSong + " --help", "/dev/full", "derivar-song: " + fullStdout},
        {kSongc + " --version", "/dev/full", "derivar-songc: " + fullStdout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " > " + c.stdoutTo);
        Outcome r = run(c.command, c.stdoutTo);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(leftovers().empty()) << "left " << leftovers().front();
    }
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/full is no longer a device";
#endif
}

// Whatever stands at the path -o names and however the write fails, the
// tool says why with status 1 and leaves the target as it was: no new file, an
// old file (or the file a link leads to) with its old bytes, a device still a
// device, a directory still empty, and no partial or temporary file anywhere.
TEST_F(ToolCli, AFailedWriteLeavesTheTargetAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "the writes fail through sh's ulimit -f, a full device made with mknod and "
                    "symbolic links: Windows has no file-size limit, no full device, and "
                    "symbolic links only with a privilege";
#else
    struct Writer {
        std::string tool;
        std::string command; // followed by the output's name; writes more than 512 bytes
        std::string out;
    };
    const Writer writers[] = {
        {"derivar-atlas", kAtlas + " -o ", "out.bmp"},
        {"derivar-song", kSong + " render --chunks 20 -o ", "out.raw"},
        {"derivar-song", kSong + " render --chunks 20 -o ", "out.wav"},
        {"derivar-song", kSong + " export -o ", "out.mod"},
        {"derivar-songc", kSongc + " " + p("good.song") + " -o ", "out.mod"},
    };
    enum class Target { kNew, kOldFile, kLinkToOldFile, kFullDevice, kDirectory };
    struct Failure {
        Target target;
        const char* label;
        const char* reason; // after "TOOL: "
    };
    const Failure failures[] = {
        {Target::kNew, "a new file", "cannot write 'OUT': File too large"},
        {Target::kOldFile, "an old file", "cannot write 'OUT': File too large"},
        {Target::kLinkToOldFile, "a link to an old file", "cannot write 'OUT': File too large"},
        {Target::kFullDevice, "a full device", "cannot write 'OUT': No space left on device"},
        {Target::kDirectory, "a directory", "cannot create 'OUT': Is a directory"},
    };
    const fs::path work = dir_ / "work";
    const fs::path kept = dir_ / "kept"; // where a link's file lives
    for (const Writer& w : writers) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(w.command + w.out + " over " + f.label);
            for (const fs::path& folder : {work, kept}) {
                fs::remove_all(folder);
                fs::create_directories(folder);
            }
            const fs::path target = work / w.out;
            std::string command = w.command + w.out;
            switch (f.target) {
            case Target::kNew:
            case Target::kOldFile:
            case Target::kLinkToOldFile:
                if (f.target == Target::kOldFile) {
                    std::ofstream(target) << "old";
                }
                if (f.target == Target::kLinkToOldFile) {
                    std::ofstream(kept / "old") << "old";
                    fs::create_symlink(kept / "old", target);
                }
                // Files of at most one 512-byte block; with the signal
                // ignored the write fails with EFBIG instead of killing
                // the tool.
                command = "trap '' XFSZ; ulimit -f 1; " + command;
                break;
            case Target::kFullDevice:
                // The kernel's always-full device (1, 7) made under the
                // output's own name when allowed (as root), else a link to
                // /dev/full.
                if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                    fs::create_symlink("/dev/full", target);
                }
                break;
            case Target::kDirectory:
                fs::create_directory(target);
                break;
            }

            Outcome r = run(command);
            EXPECT_EQ(r.status, 1);
            std::string reason = f.reason;
            reason.replace(reason.find("OUT"), 3, w.out);
            EXPECT_EQ(r.err, w.tool + ": " + reason + "\n");
            EXPECT_EQ(leftovers(), f.target == Target::kNew ? std::vector<std::string>{}
                                                            : std::vector<std::string>{w.out});
            std::vector<std::string> keptNames;
            for (const auto& e : fs::directory_iterator(kept)) {
                keptNames.push_back(e.path().filename().string());
            }
            switch (f.target) {
            case Target::kNew:
                break;
            case Target::kOldFile: {
                const std::string now = readText(target);
                EXPECT_TRUE(now == "old") << "the old file now holds " << now.size() << " bytes";
                break;
            }
            case Target::kLinkToOldFile: {
                EXPECT_TRUE(fs::is_symlink(target));
                EXPECT_EQ(keptNames, std::vector<std::string>{"old"});
                const std::string now = readText(kept / "old");
                EXPECT_TRUE(now == "old") << "the linked file now holds " << now.size() << " bytes";
                break;
            }
            case Target::kFullDevice:
                EXPECT_TRUE(fs::is_character_file(target)) << "the device is gone";
                break;
            case Target::kDirectory:
                EXPECT_TRUE(fs::is_directory(target));
                EXPECT_TRUE(fs::is_empty(target));
                break;
            }
        }
    }
#endif
}

// Replacing a file keeps its permissions; a link to a file stays a link and
// the file it leads to gets the bytes; a pipe is written into, not replaced.
TEST_F(ToolCli, OutputsKeepWhatTheTargetIs) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits, symbolic links and named pipes as POSIX systems have them";
#else
    const fs::path file = dir_ / "work" / "kept.bmp";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    Outcome r = run(kAtlas + " -o kept.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 54 + 256 * 170 * 3); // the headers and the pixels: the new bitmap

    fs::create_symlink(file, dir_ / "link.bmp");
    r = run(kAtlas + " -o " + p("link.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp"));
    EXPECT_EQ(fs::file_size(file), 54u + 256 * 170 * 3);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"kept.bmp"});

    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // The reader runs beside the tool; the shell waits for it to finish.
    Outcome piped = run("timeout 10 cat " + p("pipe") + " >" + p("copy") + " & " + kSong +
                        " export -o " + p("pipe") + "; s=$?; wait; exit $s");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
    Outcome exported = run(kSong + " export -o -");
    ASSERT_EQ(exported.status, 0);
    EXPECT_EQ(readText(dir_ / "copy"), exported.out);
#endif
}

} // namespace

// The command line the four tools share, checked on the built programs:
// help and version on stdout with status 0, usage errors on stderr with a
// hint and status 2, bad input and failed writes with status 1, "--opt=value"
// as good as "--opt value", "-" as standard output, and outputs that are
// either written whole or not at all.
#include "derivar_version.h"
#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

using commandline::kWindows;
using commandline::quoted;

// The programs as a command line starts them.
const std::string kSim = commandline::program(DERIVAR_SIM_TOOL);
const std::string kSong = commandline::program(DERIVAR_SONG_TOOL);
const std::string kSongc = commandline::program(DERIVAR_SONGC_TOOL);
const std::string kAtlas = commandline::program(DERIVAR_ATLAS_TOOL);
const std::string kIcon = commandline::program(DERIVAR_ICON_TOOL);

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
        {kAtlas + " -o atlas.jpg",
         "derivar-atlas: atlas.jpg: cannot write '.jpg' files, only .bmp and .png\n" + atlasHint},
        {kAtlas + " font.atlas.GIF",
         "derivar-atlas: font.atlas.GIF: cannot write '.GIF' files, only .bmp and .png\n" +
             atlasHint},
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
        {kIcon + " --size 0x10 -o -", "--size must be a decimal number, not '0x10'"},
        {kIcon + " --size 1025 -o -", "--size must be 1..1024, not 1025"},
        {kIcon + " --size " + escape + " -o -", "--size must be a number, not '\\x1B[2J'"},
        {kIcon + " --size 16 -o - " + escape, "unexpected argument '\\x1B[2J'"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, 2);
        const std::string tool = c.command.rfind(kSim, 0) == 0    ? "derivar-sim"
                                 : c.command.rfind(kIcon, 0) == 0 ? "derivar-icon"
                                                                  : "derivar-song";
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), tool + ": " + c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Every problem found in a file reads "PROGRAM: FILE:LINE: what" when a line
// is at fault and "PROGRAM: FILE: what" otherwise, whichever program finds
// it, whether the file is read or written; so does --verify's verdict.
TEST_F(ToolCli, MessagesNameTheFileThenTheLine) {
    const std::string board(220, '0');
    std::ofstream(dir_ / "ends.replay")
        << "# derivar replay 1\n# seed 5\n# end frame 0 score 0 board " << board << "\n";
    std::ofstream(dir_ / "differs.replay")
        << "# derivar replay 1\n# seed 5\n\n# end frame 0 score 3 board " << board << "\n";
    std::ofstream(dir_ / "cut.replay") << "# derivar replay 1\n# seed 5\n3 f1 down\n";
    std::ofstream(dir_ / "unused.song") << kSource << "pattern spare\n  C-3 a\n  --- *15\nend\n";
    const auto at = [&](const std::string& name) { return (dir_ / name).string(); };
    struct Case {
        std::string command;
        int status;
        std::string program, file;
        int line; // 0: no line is at fault
        std::string what;
    };
    const Case cases[] = {
        {kSim + " --seed 1 --frames 1 --keys " + p("bad.keys"), 1, "derivar-sim", at("bad.keys"), 1,
         "unknown key 'space' (left, right, up, down, esc, f1, f12 or a code such as 0x25)"},
        {kSim + " --replay " + p("cut.replay"), 1, "derivar-sim", at("cut.replay"), 4,
         "no end line: the recording was cut short"},
        {kSim + " --replay " + p("differs.replay") + " --verify", 1, "derivar-sim",
         at("differs.replay"), 4,
         "the replay does not end as recorded: score is 0, the "
         "recording says 3"},
        {kSim + " --replay " + p("ends.replay") + " --verify", 0, "derivar-sim", at("ends.replay"),
         0, "verified: the replay ends as recorded, at frame 0, score 0"},
        {kSim + " --replay " + p("missing"), 1, "derivar-sim", at("missing"), 0,
         "cannot open: No such file or directory"},
        {kSongc + " " + p("bad.song") + " -o out.mod", 1, "derivar-songc", at("bad.song"), 2,
         "unknown statement 'tempo'"},
        {kSongc + " " + p("unused.song") + " -o " + p("out.mod"), 0, "derivar-songc",
         at("unused.song"), 12, "warning: pattern 'spare' is not used by any step and is left out"},
        {kSongc + " " + p("good.song") + " -o " + p("no/out.mod"), 1, "derivar-songc",
         at("no/out.mod"), 0, "cannot create: No such file or directory"},
        {kSong + " info " + p("bad.mod"), 1, "derivar-song", at("bad.mod"), 0,
         "not a valid module: too short for the header and instrument records"},
        {kSong + " export -o " + p("no/out.mod"), 1, "derivar-song", at("no/out.mod"), 0,
         "cannot create: No such file or directory"},
        {kAtlas + " -o " + p("no/out.png"), 1, "derivar-atlas", at("no/out.png"), 0,
         "cannot create: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command);
        EXPECT_EQ(r.status, c.status);
        const std::string where = c.line == 0 ? c.file : c.file + ":" + std::to_string(c.line);
        EXPECT_EQ(r.err, c.program + ": " + where + ": " + c.what + "\n");
    }
}

// What a message quotes from an input or names as a file cannot disguise the
// message: control bytes, the direction overrides and marks, and the line
// and paragraph separators come out escaped, byte by byte.
TEST_F(ToolCli, MessagesEscapeWhatCouldDisguiseThem) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"\xE2\x80\xAE", "\\xE2\\x80\\xAE"}, // U+202E right-to-left override
        {"\xE2\x81\xA6", "\\xE2\\x81\\xA6"}, // U+2066 left-to-right isolate
        {"\xE2\x80\x8F", "\\xE2\\x80\\x8F"}, // U+200F right-to-left mark
        {"\xD8\x9C", "\\xD8\\x9C"},          // U+061C Arabic letter mark
        {"\xE2\x80\xA8", "\\xE2\\x80\\xA8"}, // U+2028 line separator
        {"\xE2\x80\xA9", "\\xE2\\x80\\xA9"}, // U+2029 paragraph separator
        {"\xC2\x85", "\\xC2\\x85"},          // U+0085 next line
        {"\x1B[2J", "\\x1B[2J"},             // a terminal escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // In a song source, where the compiler quotes the word it refuses.
        std::ofstream(dir_ / "s.song", std::ios::binary) << "song \"X\"\nfoo" << c.text << "\n";
        Outcome r = run(kSongc + " " + p("s.song") + " -o out.mod");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "derivar-songc: " + (dir_ / "s.song").string() +
                             ":2: unknown statement 'foo" + c.shown + "'\n");
        // In a file's name, where a name Windows cannot hold is not tried.
        if (kWindows) {
            continue;
        }
        const std::string name = "in" + c.text + ".mod";
        std::ofstream(dir_ / name) << "not a module";
        r = run(kSong + " info " + p(name));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "derivar-song: " + (dir_ / ("in" + c.shown + ".mod")).string() +
                             ": not a valid module: too short for the header and instrument "
                             "records\n");
        fs::remove(dir_ / name);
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
    const std::string tooLarge = ": cannot read: larger than 8 MiB\n";
    const std::string noSuchFile = ": cannot open: No such file or directory\n";
    std::vector<Case> cases = {
        {kSim + " --seed 1 --frames 1 --keys " + p("big"), "derivar-sim: " + big + tooLarge},
        {kSong + " info " + p("big"), "derivar-song: " + big + tooLarge},
        {kSim + " --seed 1 --frames 1 --keys " + p("missing"),
         "derivar-sim: " + missing + noSuchFile},
        {kSim + " --seed 1 --frames 1 --keys " + p("bad.keys"),
         "derivar-sim: " + (dir_ / "bad.keys").string() +
             ":1: unknown key 'space' (left, right, up, down, esc, f1, f12 or a code such as "
             "0x25)\n"},
        {kSong + " info " + p("missing"), "derivar-song: " + missing + noSuchFile},
        {kSong + " render --module=" + p("bad.mod") + " --chunks 1 -o out.raw",
         "derivar-song: " + (dir_ / "bad.mod").string() +
             ": not a valid module: too short for the header and instrument records\n"},
        {kSongc + " " + p("missing") + " -o out.mod", "derivar-songc: " + missing + noSuchFile},
        {kSongc + " " + p("bad.song") + " -o out.mod",
         "derivar-songc: " + (dir_ / "bad.song").string() + ":2: unknown statement 'tempo'\n"},
    };
    // A device that never ends: POSIX systems only.
    if (!kWindows) {
        cases.push_back(
            {kSim + " --seed 1 --frames 1 --keys /dev/zero", "derivar-sim: /dev/zero" + tooLarge});
        cases.push_back({kSong + " info /dev/zero", "derivar-song: /dev/zero" + tooLarge});
        cases.push_back({kSong + " render --module /dev/zero --chunks 1 -o out.raw",
                         "derivar-song: /dev/zero" + tooLarge});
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
        std::string toFile; // writes "out" in the scratch folder
        std::string toStdout;
    };
    const Case cases[] = {
        {kSong + " render --chunks 3 -o " + p("out"), kSong + " render --chunks 3 -o -"},
        {kSong + " export -o " + p("out"), kSong + " export -o -"},
        {kSongc + " " + p("good.song") + " -o " + p("out"), kSongc + " -o - " + p("good.song")},
        {kAtlas + " -o " + p("out"), kAtlas + " -o -"},
        {kAtlas + " " + p("out"), kAtlas + " -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toStdout);
        fs::remove(dir_ / "out");
        Outcome file = run(c.toFile);
        ASSERT_EQ(file.status, 0) << file.err;
        Outcome piped = run(c.toStdout);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_FALSE(piped.out.empty());
        EXPECT_EQ(piped.out, readText(dir_ / "out"));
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
    const std::string fullStdout = "standard output: cannot write" + full;
    const std::string fullDevice = "/dev/full: cannot write" + full;
    const Case cases[] = {
        {kSong + " render --chunks 3 -o /dev/full", "", "derivar-song: " + fullDevice},
        {kSong + " export -o /dev/full", "", "derivar-song: " + fullDevice},
        {kSongc + " " + p("good.song") + " -o /dev/full", "", "derivar-songc: " + fullDevice},
        {kAtlas + " -o /dev/full", "", "derivar-atlas: " + fullDevice},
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
    enum class Target { kNew, kOldFile, kLinkToOldFile, kDanglingLink, kFullDevice, kDirectory };
    struct Failure {
        Target target;
        const char* label;
        const char* reason; // after "TOOL: "
    };
    const Failure failures[] = {
        {Target::kNew, "a new file", "OUT: cannot write: File too large"},
        {Target::kOldFile, "an old file", "OUT: cannot write: File too large"},
        {Target::kLinkToOldFile, "a link to an old file", "OUT: cannot write: File too large"},
        {Target::kDanglingLink, "a dangling link", "OUT: cannot write: File too large"},
        {Target::kFullDevice, "a full device", "OUT: cannot write: No space left on device"},
        {Target::kDirectory, "a directory", "OUT: cannot create: Is a directory"},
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
            case Target::kDanglingLink:
                if (f.target == Target::kOldFile) {
                    std::ofstream(target) << "old";
                }
                if (f.target == Target::kLinkToOldFile) {
                    std::ofstream(kept / "old") << "old";
                    fs::create_symlink(kept / "old", target);
                }
                if (f.target == Target::kDanglingLink) {
                    fs::create_symlink(kept / "new", target);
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
            case Target::kDanglingLink:
                // Neither a partial file where the link leads nor a
                // temporary one beside it.
                EXPECT_TRUE(fs::is_symlink(target));
                EXPECT_EQ(keptNames, std::vector<std::string>{});
                break;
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

// derivar-atlas writes what the name asks for: a PNG file for .png in any
// case, the game's BMP otherwise, the same picture in both.
TEST_F(ToolCli, TheAtlasIsAPngUnderAPngName) {
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8);
    // IHDR: 256 x 204, 8 bits, colour type 2 (RGB).
    const std::string header = std::string("IHDR\0\0\1\0\0\0\0\xCC\x08\x02", 14);
    struct Case {
        std::string name;
        bool isPng;
    };
    const Case cases[] = {{"atlas.png", true},
                          {"ATLAS.PNG", true},
                          {"atlas.bmp", false},
                          {"atlas", false},
                          {"a.png.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = run(kAtlas + " -o " + p(c.name));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string bytes = readText(dir_ / c.name);
        if (c.isPng) {
            EXPECT_EQ(bytes.substr(0, 8), png);
            EXPECT_EQ(bytes.substr(12, 14), header);
        } else {
            EXPECT_EQ(bytes.substr(0, 2), "BM");
            EXPECT_EQ(bytes.size(), 54u + 256 * 204 * 3);
        }
    }
    if (kWindows || std::system("convert -version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no ImageMagick to decode the pictures with";
    }
    // ImageMagick reads the same pixels from both.
    for (const char* name : {"atlas.png", "atlas.bmp"}) {
        ASSERT_EQ(commandline::run("convert " + p(name) + " -depth 8 " +
                                   quoted("rgb:" + (dir_ / name).string() + ".rgb")),
                  0);
    }
    const std::string fromPng = readText(dir_ / "atlas.png.rgb");
    EXPECT_EQ(fromPng.size(), 256u * 204 * 3);
    EXPECT_TRUE(fromPng == readText(dir_ / "atlas.bmp.rgb"));
}

// A tool stopped by SIGINT, SIGTERM or SIGHUP while it writes a large output
// (a long render, tens of MB) removes its temporary file and stops by that
// signal; the file it was to replace keeps its old bytes.
TEST_F(ToolCli, AToolStoppedByASignalLeavesNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals; under Wine a Windows program has no console to send Ctrl+C "
                    "or Ctrl+Break on, so tools.interrupt_under_wine stops the Windows tools "
                    "with SIGINT to the Wine process instead";
#else
    const fs::path work = dir_ / "work";
    const fs::path target = work / "out.raw";
    const std::string program = fs::absolute(DERIVAR_SONG_TOOL).string();
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool old : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(number)) + (old ? ", over an old file" : ""));
            fs::remove_all(work);
            fs::create_directories(work);
            if (old) {
                std::ofstream(target) << "old";
            }
            // The signals at their default action in the tool, whatever this
            // test inherited (a shell's background job ignores SIGINT).
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGINT);
            sigaddset(&signals, SIGTERM);
            sigaddset(&signals, SIGHUP);
            posix_spawnattr_setsigdefault(&attributes, &signals);
            sigemptyset(&signals);
            posix_spawnattr_setsigmask(&attributes, &signals);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
            std::vector<std::string> args = {program, "render", "--seconds",
                                             "4000",  "-o",     target.string()};
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            pid_t pid = 0;
            ASSERT_EQ(
                posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ), 0);
            posix_spawnattr_destroy(&attributes);

            // Mid-write: a temporary file beside the target holds 1 MiB.
            std::string temporary;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
                for (const auto& e : fs::directory_iterator(work)) {
                    std::error_code ec;
                    const std::uintmax_t size = fs::file_size(e.path(), ec);
                    if (e.path() != target && !ec && size >= (1u << 20)) {
                        temporary = e.path().filename().string();
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::kill(pid, temporary.empty() ? SIGKILL : number);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_FALSE(temporary.empty()) << "no temporary file of 1 MiB within a minute";
            EXPECT_EQ(temporary.rfind("out.raw.", 0), 0u) << temporary;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << "status " << status;
            EXPECT_EQ(leftovers(),
                      old ? std::vector<std::string>{"out.raw"} : std::vector<std::string>{});
            if (old) {
                EXPECT_EQ(readText(target), "old");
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
    EXPECT_EQ(st.st_size, 54 + 256 * 204 * 3); // the headers and the pixels: the new bitmap

    fs::create_symlink(file, dir_ / "link.bmp");
    r = run(kAtlas + " -o " + p("link.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp"));
    EXPECT_EQ(fs::file_size(file), 54u + 256 * 204 * 3);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"kept.bmp"});

    // A dangling link, relative to its own folder (not the tool's): the file
    // is made where it points, whole, and the link stays a link.
    fs::create_directory(dir_ / "made");
    fs::create_symlink("made/atlas.bmp", dir_ / "dangling.bmp");
    r = run(kAtlas + " -o " + p("dangling.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.bmp"));
    EXPECT_EQ(fs::file_size(dir_ / "made" / "atlas.bmp"), 54u + 256 * 204 * 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "made"), fs::directory_iterator()), 1);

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

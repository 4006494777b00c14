// derivar-song run as a program: info, render sizes and WAV headers, export,
// and the exit statuses for bad modules and files (1) and bad usage (2).
#include "assets/resources.h"
#include "music/song_render.h"
#include "test_paths.h"
#include "tools/songc/song_compiler.h"

#include "tests/tools/common/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using commandline::quoted;

// The exit status and both captured streams of one run. The status starts at -1, so an Outcome
// that no run has filled in never reads as success.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Each test gets its own scratch directory. It holds golden.mod, which is the golden source
// compiled to a module, and the files that capture derivar-song's output.
class SongCli : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep this directory apart from other tests and from
        // other runs of this binary. remove_all first clears anything an interrupted run left
        // behind.
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("song_cli_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // If the golden source fails to compile, the test stops here, before any case runs against
        // a missing module.
        CompileResult r = compileSong(readText(kGoldenSource));
        ASSERT_TRUE(r.ok()) << r.error;
        // The compiled bytes are kept so that tests can patch copies of them and can render the
        // same module in-process for comparison.
        module_ = r.module;
        write("golden.mod", module_);
    }
    // Deletes the scratch directory together with every file the test wrote into it.
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the bytes exactly, in binary mode, and replaces any earlier file of that name. An
    // empty vector gives an empty file.
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs derivar-song with `args` (a command line, its paths quoted).
    Outcome run(const std::string& args) const {
        // No earlier command's output may pass for this one's.
        fs::remove(path("stdout"));
        fs::remove(path("stderr"));
        Outcome r;
        // Both streams go to files in the scratch directory. stderr then passes through
        // commandline::fromTextMode before tests compare it with exact strings.
        r.status = commandline::run(commandline::program(kSongTool) + " " + args +
                                    commandline::into(path("stdout"), path("stderr")));
        // readText gives an empty string when the command never created the file.
        r.out = readText(path("stdout"));
        r.err = commandline::fromTextMode(readText(path("stderr")));
        return r;
    }

    fs::path dir_;
    std::vector<std::uint8_t> module_;
};

// Little-endian readers for the WAV header fields. The top byte is widened to uint32 first,
// because a byte of 0x80 or more, promoted to int and shifted left by 24, would not fit a signed
// int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint32_t le16(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// Each expected line is searched for anywhere in the output. Order and extra lines do not matter,
// but spacing and the trailing newline do.
TEST_F(SongCli, InfoDescribesTheModule) {
    Outcome r = run("info " + quoted(path("golden.mod")));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"name          \"GOLDEN\"\n", "tag           V.3\n",
                             "synth tables  8\n", "steps         4\n", "patterns      9\n",
                             "   7  sample  \"kick\" 1200 bytes, no loop, volume 64\n",
                             "   9  sample  \"loopy\" 128 bytes, loop 32..128, volume 40\n",
                             "   1  synth   wave table 0, 32 bytes, volume 60\n",
                             "  10  sample  empty\n", "length        4 steps, 6.76 s\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << r.out;
    }
}

// Bytes 26..29 hold the tag, and the compiler tests show the synth-table count in byte 29.
// Overwriting all four gives an unknown tag, which info prints as it stands, reads as V.3 and
// reports with 0 synth tables.
TEST_F(SongCli, InfoShowsAnOlderTag) {
    std::vector<std::uint8_t> m = module_;
    m[26] = 'Q', m[27] = 'X', m[28] = 'R', m[29] = 'V';
    write("old.mod", m);
    Outcome r = run("info " + quoted(path("old.mod")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("tag           QXRV (read as V.3)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("synth tables  0\n"), std::string::npos) << r.out;
}

// The WAV test fixes 44100 one-byte samples a second, and --seconds 1 must give 50 chunks, so a
// chunk is 44100 / 50 = 882 bytes per channel. That makes 1764 for stereo, and 0.1 s gives 5
// chunks. None of these names ends in .wav, so each file holds only samples, and --chunks 0 must
// succeed with an empty file.
TEST_F(SongCli, RenderWritesExactlyTheMixedChunks) {
    struct Case {
        const char* args;
        const char* out;
        std::uint64_t chunks;
        bool stereo;
    };
    // clang-format off
    const Case cases[] = {
        {.args = "--chunks 3", .out = "a.raw", .chunks = 3, .stereo = true},
        {.args = "--chunks 3 --mono", .out = "b.raw", .chunks = 3, .stereo = false},
        {.args = "--seconds 0.1", .out = "c.bin", .chunks = 5, .stereo = true},
        {.args = "--mono --seconds 1", .out = "d", .chunks = 50, .stereo = false},
        {.args = "--chunks 0", .out = "e.raw", .chunks = 0, .stereo = true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run("render --module " + quoted(path("golden.mod")) + " " + c.args + " -o " +
                        quoted(path(c.out)));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::uint8_t> got = readBytes(path(c.out));
        EXPECT_EQ(got.size(), c.chunks * (c.stereo ? 1764 : 882));
        // Each case renders in-process from a fresh copy of the module. The tool's bytes must then
        // equal renderSong's for the same chunk count and channel mode.
        std::vector<std::uint8_t> image = module_;
        ByteCollector expected;
        ASSERT_EQ(renderSong(image, c.chunks, c.stereo, expected), 0);
        EXPECT_EQ(got, expected.data);
    }
}

// An upper-case .WAV name still gets the 44-byte header in front of the samples.
TEST_F(SongCli, RenderToWavAddsTheHeader) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mono" : "stereo");
        int channels = mono ? 1 : 2;
        Outcome r = run("render --module " + quoted(path("golden.mod")) + " --chunks 4 " +
                        (mono ? "--mono " : "") + "-o " + quoted(path("x.WAV")));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::uint8_t> w = readBytes(path("x.WAV"));
        // The data is 4 chunks of 882 samples per channel, one byte per sample.
        std::uint32_t data = 4 * 882 * std::uint32_t(channels);
        ASSERT_EQ(w.size(), 44 + data);
        EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
        // The RIFF size counts everything after its own 8 bytes, that is 36 header bytes plus the
        // data.
        EXPECT_EQ(le32(w, 4), 36 + data);
        EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32(w, 16), 16u);
        EXPECT_EQ(le16(w, 20), 1u); // PCM
        EXPECT_EQ(le16(w, 22), std::uint32_t(channels));
        EXPECT_EQ(le32(w, 24), 44100u);
        // With 8-bit samples, the byte rate is 44100 times the channel count and the block align
        // equals the channel count.
        EXPECT_EQ(le32(w, 28), 44100u * std::uint32_t(channels));
        EXPECT_EQ(le16(w, 32), std::uint32_t(channels));
        EXPECT_EQ(le16(w, 34), 8u);
        EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
        EXPECT_EQ(le32(w, 40), data);
    }
}

// Every damaged module must fail the same way under info and render: exit status 1, one exact
// stderr line, and no output file created. truncated keeps only 600 bytes, badTag changes the
// third tag byte, and noSamples drops just the final byte.
TEST_F(SongCli, BadModulesExitWithOneAndSayWhy) {
    std::vector<std::uint8_t> truncated(module_.begin(), module_.begin() + 600);
    std::vector<std::uint8_t> badTag = module_;
    badTag[28] = '9';
    std::vector<std::uint8_t> noSamples(module_.begin(), module_.end() - 1);
    write("truncated.mod", truncated);
    write("badtag.mod", badTag);
    write("tiny.mod", {1, 2, 3});
    write("nosamples.mod", noSamples);
    write("empty.mod", {});
    struct Case {
        const char* file;
        const char* why;
    };
    for (const Case& c : {Case{"truncated.mod", "patterns run past the end of the module"},
                          Case{"badtag.mod", "not a V.3 module"},
                          Case{"tiny.mod", "too short for the header and instrument records"},
                          Case{"empty.mod", "too short for the header and instrument records"},
                          Case{"nosamples.mod", "sample data runs past the end of the module"}}) {
        SCOPED_TRACE(c.file);
        std::string expected =
            "derivar-song: " + path(c.file) + ": not a valid module: " + c.why + "\n";
        Outcome info = run("info " + quoted(path(c.file)));
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.err, expected);
        Outcome render = run("render --module " + quoted(path(c.file)) + " --chunks 2 -o " +
                             quoted(path("out.wav")));
        EXPECT_EQ(render.status, 1);
        EXPECT_EQ(render.err, expected);
        EXPECT_FALSE(fs::exists(path("out.wav"))) << "a refused module leaves no output";
    }
}

// Status 2 marks a malformed command line, and 1 marks a well-formed one whose files fail. Only
// the first line of stderr is compared, stdout must stay empty, and the file cases expect the
// system's error text after the path.
TEST_F(SongCli, UsageErrorsExitWithTwoAndFileErrorsWithOne) {
    std::string mod = quoted(path("golden.mod"));
    std::string out = "-o " + quoted(path("o.raw"));
    struct Case {
        std::string args;
        int status;
        std::string message; // first line of stderr, after "derivar-song: "
    };
    const Case cases[] = {
        {"", 2, "no command"},
        {"play", 2, "unknown command 'play'"},
        {"info " + mod + " " + mod, 2, "info takes at most one module file"},
        {"info --verbose", 2, "unknown option '--verbose'"},
        {"info " + quoted(path("missing.mod")), 1,
         path("missing.mod") + ": cannot open: No such file or directory"},
        {"info " + quoted(dir_.string()), 1, dir_.string() + ": cannot read: Is a directory"},
        {"render --module " + mod + " " + out, 2, "render needs --chunks N or --seconds S"},
        {"render --module " + mod + " --chunks 2", 2, "render needs -o OUT"},
        {"render --module " + mod + " --chunks 2 --seconds 1 " + out, 2,
         "give --chunks or --seconds once"},
        {"render --module " + mod + " --chunks abc " + out, 2,
         "--chunks must be a number, not 'abc'"},
        {"render --module " + mod + " --chunks -4 " + out, 2,
         "--chunks must be 0..2000000 without a sign, not '-4'"},
        {"render --module " + mod + " --chunks 2000001 " + out, 2,
         "--chunks must be 0..2000000, not 2000001"},
        {"render --module " + mod + " --seconds 1e9 " + out, 2,
         "--seconds must be 0..40000, not 1e9"},
        {"render --module " + mod + " --seconds nan " + out, 2,
         "--seconds must be a finite number, not 'nan'"},
        {"render --module " + mod + " --chunks 2 --fast " + out, 2, "unknown option '--fast'"},
        {"render --module " + mod + " --chunks 2 " + out + " extra", 2,
         "unexpected argument 'extra'"},
        {"render --module", 2, "--module needs a value"},
        {"render --module " + quoted(path("missing.mod")) + " --chunks 1 " + out, 1,
         path("missing.mod") + ": cannot open: No such file or directory"},
        {"render --module " + mod + " --chunks 1 -o " + quoted(path("no/such/dir.raw")), 1,
         path("no/such/dir.raw") + ": cannot create: No such file or directory"},
        {"export", 2, "export needs -o FILE"},
        {"export -x", 2, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "derivar-song: " + c.message);
        EXPECT_TRUE(r.out.empty());
    }
}

// Without --module the tools work on the song built into the game.
TEST_F(SongCli, EmbeddedSong) {
    // All three commands run before the branch, so every command is checked in both kinds of
    // build. Without an embedded song each one fails with the same line. With one, export must
    // reproduce it byte for byte and render must make 2 stereo chunks.
    EmbeddedResource embedded = embeddedSong();
    Outcome exported = run("export -o " + quoted(path("song.mod")));
    Outcome info = run("info");
    Outcome render = run("render --chunks 2 -o " + quoted(path("song.raw")));
    if (embedded.size == 0) {
        for (const Outcome* r : {&exported, &info, &render}) {
            EXPECT_EQ(r->status, 1);
            EXPECT_EQ(r->err, "derivar-song: no song is embedded in this build\n");
        }
        return;
    }
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(readBytes(path("song.mod")),
              std::vector<std::uint8_t>(embedded.data, embedded.data + embedded.size));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(readBytes(path("song.raw")).size(), 2u * 1764);
}

} // namespace

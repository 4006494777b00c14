// derivar-song: looks at, renders and exports song modules.
//
// Without a module file the song embedded in the game is used. The render
// writes exactly the bytes Mixer::mixChunk submits, one tick then one chunk
// at a time as the music worker does; OUT ending in ".wav" gets a WAV header.
#include "assets/resources.h"
#include "base/command_line.h"
#include "base/file.h"
#include "base/message.h"
#include "base/numbers.h"
#include "base/output.h"
#include "base/quote.h"
#include "music/song_render.h"
#include "tools/song/song_tool.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Prefix of every error message and the program name the top-level parser reports.
constexpr const char* kTool = "derivar-song";

// Appended to the main help and to each command's help so that all of them state the same exit
// codes.
constexpr const char* kExitStatus =
    "Exit status: 0 done; 1 a module that cannot be read, is too large or is not\n"
    "valid, an output that cannot be written, or memory ran out; 2 bad usage.\n";

// Built as std::string so the shared exit-status text can be appended; the parser gets its
// c_str(), which stays valid because the string lives for the whole program.
const std::string kHelp =
    std::string("usage: derivar-song info [MODULE]\n"
                "       derivar-song render [--module FILE] (--chunks N | --seconds S) [--mono] "
                "-o OUT\n"
                "       derivar-song export -o FILE\n"
                "\n"
                "Looks at, renders and exports song modules. Without a module file the song\n"
                "built into the game is used. A module file is at most 8 MiB.\n"
                "\n"
                "Commands:\n"
                "  info      describe a module on standard output: name, tag, counts,\n"
                "            instruments and how long it plays before it repeats\n"
                "  render    write the sound the game's music player makes: 8-bit unsigned\n"
                "            PCM at 44100 Hz, a WAV file when OUT ends in .wav, raw otherwise\n"
                "  export    write the embedded module's bytes as stored\n"
                "\n"
                "  -h, --help    print this text and exit\n"
                "  --version     print the version and exit\n"
                "\n"
                "'derivar-song COMMAND --help' describes a command. An output named '-' is\n"
                "standard output.\n"
                "\n") +
    kExitStatus;

const std::string kInfoHelp =
    std::string("usage: derivar-song info [MODULE]\n"
                "\n"
                "Describes MODULE, a file of at most 8 MiB (without one, the embedded song),\n"
                "as text on standard output: name, tag, counts of synth tables, steps and\n"
                "patterns, the 15 instruments, and how long the song plays before it\n"
                "repeats.\n"
                "\n"
                "  -h, --help    print this text and exit\n"
                "  --version     print the version and exit\n"
                "\n") +
    kExitStatus;

const std::string kRenderHelp =
    std::string("usage: derivar-song render [--module FILE] (--chunks N | --seconds S) [--mono] "
                "-o OUT\n"
                "\n"
                "Writes exactly the bytes the game's music player produces, one tick then one\n"
                "20 ms chunk at a time: 8-bit unsigned PCM at 44100 Hz, stereo (left and\n"
                "right interleaved) unless --mono.\n"
                "\n"
                "  --module FILE   the module to play, at most 8 MiB (default: the embedded\n"
                "                  song)\n"
                "  --chunks N      render N chunks of 20 ms, at most 2000000\n"
                "  --seconds S     render S seconds, rounded to whole chunks, at most 40000\n"
                "  --mono          one channel instead of two\n"
                "  -o OUT          where to write: a WAV file when OUT ends in .wav (any case),\n"
                "                  raw bytes otherwise; '-' writes raw bytes to standard output\n"
                "  -h, --help      print this text and exit\n"
                "  --version       print the version and exit\n"
                "\n") +
    kExitStatus;

const std::string kExportHelp =
    std::string("usage: derivar-song export -o FILE\n"
                "\n"
                "Writes the module embedded in the game, byte for byte as stored.\n"
                "\n"
                "  -o FILE       where to write; '-' is standard output\n"
                "  -h, --help    print this text and exit\n"
                "  --version     print the version and exit\n"
                "\n") +
    kExitStatus;

// Chunks are 20 ms; this keeps a WAV's sizes inside 32 bits (about 13 hours).
constexpr std::uint64_t kMaxChunks = 2'000'000;

// The largest module a header can describe is 6,177,122 bytes (65535 steps
// and patterns, 255 synth tables, 15 samples of 131070 bytes); anything
// larger than this is not a module, and is refused before it is read.
constexpr std::size_t kMaxModuleBytes = std::size_t(8) << 20;

// Long-only option keys; -o uses its own character 'o' as its key instead.
enum Key { kModule = base::kLongOnly, kChunks, kSeconds, kMono };

// Reads the module to work on into `image`: a file, or the embedded song.
// Returns kSuccess, or reports the problem and returns kFailure.
int loadImage(const std::optional<std::string>& path, std::vector<std::uint8_t>& image) {
    // A named file is read with the 8 MiB cap and copied byte for byte into `image`.
    if (path) {
        std::string bytes, error;
        if (!base::readFile(*path, bytes, error, kMaxModuleBytes)) {
            return base::fail(kTool, error);
        }
        image.assign(bytes.begin(), bytes.end());
        return base::kSuccess;
    }
    // A null pointer or a zero size both count as no embedded song.
    EmbeddedResource song = embeddedSong();
    if (song.data == nullptr || song.size == 0) {
        return base::fail(kTool, "no song is embedded in this build");
    }
    image.assign(song.data, song.data + song.size);
    return base::kSuccess;
}

// Turns a load result code into its text, prefixed with the file path, or with "the embedded song
// is" when no file was given.
int invalidModule(const std::optional<std::string>& path, int result) {
    const std::string problem = std::string("not a valid module: ") + loadResultText(result);
    return base::fail(kTool,
                      path ? base::fileProblem(*path, problem) : "the embedded song is " + problem);
}

// Hands the mixer's chunks to the output file.
class OutputSink : public MixOutput {
  public:
    // Holds a reference only, so the Output must outlive the sink; in render() `out` is declared
    // before `sink`.
    explicit OutputSink(base::Output& out) : out_(out) {}
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        // The result of each write is not checked here; finish() reports any failure when the file
        // is committed.
        out_.write(bytes, count);
    }

  private:
    base::Output& out_;
};

// Case-insensitive test of the last four characters: "Song.WAV" is true, while "wav" is false
// because it is too short; "-" is false too, so standard output always gets raw bytes.
bool endsWithWav(const std::string& s) {
    const std::string tail = ".wav";
    if (s.size() < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) {
            return false;
        }
    }
    return true;
}

// A --chunks or --seconds value as a number of chunks; false with `problem`
// set when it is malformed or too large.
bool parseChunks(const std::string& text, std::uint64_t& chunks, std::string& problem) {
    // Accepts 0..kMaxChunks; zero chunks is allowed.
    const base::Number<std::int64_t> n = base::readInteger(text, 0, std::int64_t(kMaxChunks));
    if (!n.ok()) {
        problem = "--chunks " + n.error;
        return false;
    }
    chunks = std::uint64_t(n.value);
    return true;
}

// The limit in seconds is kMaxChunks / kChunksPerSecond, so the rounded result never exceeds
// kMaxChunks. Rounding is to the nearest chunk: at 50 chunks a second, 1.25 s gives 62.5 + 0.5 =
// 63.
bool parseSeconds(const std::string& text, std::uint64_t& chunks, std::string& problem) {
    constexpr double kMaxSeconds = double(kMaxChunks / kChunksPerSecond);
    const base::Number<double> n = base::readReal(text, 0, kMaxSeconds);
    if (!n.ok()) {
        problem = "--seconds " + n.error;
        return false;
    }
    chunks = std::uint64_t(std::floor(n.value * kChunksPerSecond + 0.5));
    return true;
}

// Completes the output file; a failed write anywhere in it is reported here.
int finish(base::Output& out) {
    // commit() is where buffered or earlier write errors surface, so a file that failed to write
    // is reported rather than silently left truncated.
    std::string error;
    return out.commit(error) ? base::kSuccess : base::fail(kTool, error);
}

// Takes no options, so the first next() must already be kEnd; anything else (help, version or a
// bad option) returns the parser's status.
int info(int argc, char** argv) {
    base::Parser args({kTool, "derivar-song info", kInfoHelp.c_str()}, argc, argv, {});
    if (args.next() != base::Parser::kEnd) {
        return args.status();
    }
    const std::vector<std::string> operands = args.operands();
    if (operands.size() > 1) {
        return args.usageError("info takes at most one module file");
    }
    std::optional<std::string> path;
    if (!operands.empty()) {
        path = operands[0];
    }

    std::vector<std::uint8_t> image;
    if (int status = loadImage(path, image); status != base::kSuccess) {
        return status;
    }
    // Bytes 26 to 29 of the image, read before load(); entries past the end of a short image stay
    // zero.
    std::uint8_t tag[4] = {};
    for (int i = 0; i < 4 && 26 + std::size_t(i) < image.size(); ++i) {
        tag[i] = image[26 + i];
    }
    // The module is parsed straight from `image`, which must stay alive while `song` is in use.
    SongModule song(image.data(), image.size());
    const int result = song.load();
    if (result != kLoadOk) {
        return invalidModule(path, result);
    }
    std::fputs(describeSong(song, tag, image.size()).c_str(), stdout);
    return base::kSuccess;
}

// Order matters: the options are parsed and checked, the module is loaded and validated, and only
// then is the output opened, given a WAV header if needed, filled by renderSong and committed.
int render(int argc, char** argv) {
    std::optional<std::string> path, outPath;
    std::optional<std::uint64_t> chunks;
    bool mono = false;
    base::Parser args({kTool, "derivar-song render", kRenderHelp.c_str()}, argc, argv,
                      {{kModule, "module", true},
                       {kChunks, "chunks", true},
                       {kSeconds, "seconds", true},
                       {kMono, "mono", false},
                       {'o', nullptr, true}});
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        switch (key) {
        case kModule:
            path = args.value();
            break;
        case kChunks:
        case kSeconds: {
            // `chunks` doubles as a "given" flag, so a second --chunks or --seconds is refused,
            // even a repeat of the same option.
            if (chunks) {
                return args.usageError("give --chunks or --seconds once");
            }
            std::uint64_t n = 0;
            std::string problem;
            const bool parsed = key == kChunks ? parseChunks(args.value(), n, problem)
                                               : parseSeconds(args.value(), n, problem);
            if (!parsed) {
                return args.usageError(problem);
            }
            chunks = n;
            break;
        }
        case kMono:
            mono = true;
            break;
        case 'o':
            outPath = args.value();
            break;
        default:
            return args.status();
        }
    }
    if (!args.operands().empty()) {
        return args.usageError("unexpected argument " + base::quoted(args.operands().front()));
    }
    if (!chunks) {
        return args.usageError("render needs --chunks N or --seconds S");
    }
    if (!outPath) {
        return args.usageError("render needs -o OUT");
    }

    std::vector<std::uint8_t> image;
    if (int status = loadImage(path, image); status != base::kSuccess) {
        return status;
    }
    // Check the module before creating the output, so a bad module leaves
    // no file behind.
    {
        // The check loads a copy, so `image` itself is handed to renderSong untouched.
        std::vector<std::uint8_t> probe = image;
        SongModule song(probe.data(), probe.size());
        const int result = song.load();
        if (result != kLoadOk) {
            return invalidModule(path, result);
        }
    }

    base::Output out;
    std::string error;
    if (!out.open(*outPath, error)) {
        return base::fail(kTool, error);
    }
    const int channels = mono ? 1 : 2;
    if (endsWithWav(*outPath)) {
        // Data size for one byte per sample: chunks × frames per chunk × channels; kMaxChunks
        // keeps this within 32 bits for the cast.
        const std::uint64_t bytes = *chunks * kChunkFrames * std::uint64_t(channels);
        const std::vector<std::uint8_t> header = wavHeader(std::uint32_t(bytes), channels);
        out.write(header.data(), header.size());
    }
    OutputSink sink(out);
    // A nonzero result is read as a module load code and reported like a failed validation.
    const int result = renderSong(image, *chunks, !mono, sink);
    if (result != 0) {
        return invalidModule(path, result); // `out` drops what was written
    }
    return finish(out);
}

// Always writes the embedded song; no module file can be given.
int exportSong(int argc, char** argv) {
    std::optional<std::string> outPath;
    base::Parser args({kTool, "derivar-song export", kExportHelp.c_str()}, argc, argv,
                      {{'o', nullptr, true}});
    for (int key; (key = args.next()) != base::Parser::kEnd;) {
        // Any key other than -o (help, version or an error) ends with the parser's status.
        if (key != 'o') {
            return args.status();
        }
        outPath = args.value();
    }
    if (!args.operands().empty()) {
        return args.usageError("unexpected argument " + base::quoted(args.operands().front()));
    }
    if (!outPath) {
        return args.usageError("export needs -o FILE");
    }

    std::vector<std::uint8_t> image;
    if (int status = loadImage(std::nullopt, image); status != base::kSuccess) {
        return status;
    }
    return base::writeWhole(kTool, *outPath, image.data(), image.size());
}

int run(int argc, char** argv) {
    // Options before the command word are the tool's own; the command parses
    // the rest, with the command word standing where a program name would.
    base::Parser args({kTool, kTool, kHelp.c_str()}, argc, argv, {}, true);
    if (args.next() != base::Parser::kEnd) {
        return args.status();
    }
    // Index in argv of the first operand, the command word; when no operand is left it equals
    // argc.
    const int at = args.operandIndex();
    if (at == argc) {
        return args.usageError("no command");
    }
    // The command receives argv from the command word onward, so to its own parser the word stands
    // in place of a program name.
    const std::string command = argv[at];
    if (command == "info") {
        return info(argc - at, argv + at);
    }
    if (command == "render") {
        return render(argc - at, argv + at);
    }
    if (command == "export") {
        return exportSong(argc - at, argv + at);
    }
    // Reached for any word other than info, render or export, including ones that differ only in
    // case.
    return args.usageError("unknown command " + base::quoted(command));
}

} // namespace

// base::runTool wraps run() for this tool.
int main(int argc, char** argv) {
    return base::runTool(kTool, run, argc, argv);
}

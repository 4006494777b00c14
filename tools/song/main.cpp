// derivar-song: looks at, renders and exports song modules.
//
//   derivar-song info [MODULE]
//   derivar-song render [--module FILE] (--chunks N | --seconds S) [--mono] -o OUT
//   derivar-song export -o FILE
//
// Without a module file the song embedded in the game is used. The render
// writes exactly the bytes Mixer::mixChunk submits, one tick then one chunk
// at a time as the music worker does; OUT ending in ".wav" gets a WAV header.
// Exit status: 0 done, 1 not a valid module, 2 usage or I/O error.
#include "assets/resources.h"
#include "tools/song/song_tool.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: derivar-song info [MODULE]\n"
    "       derivar-song render [--module FILE] (--chunks N | --seconds S) [--mono] -o OUT\n"
    "       derivar-song export -o FILE\n";

// Chunks are 20 ms; this keeps a WAV's sizes inside 32 bits (about 13 hours).
constexpr std::uint64_t kMaxChunks = 2'000'000;

struct Failure {
    int status;
};

[[noreturn]] void fail(int status, const std::string& message) {
    std::cerr << "derivar-song: " << message << "\n";
    if (status == 2)
        std::cerr << kUsage;
    throw Failure{status};
}

[[noreturn]] void ioFail(const std::string& message) {
    std::cerr << "derivar-song: " << message << "\n";
    throw Failure{2};
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        ioFail("cannot open '" + path + "': " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (failed)
        ioFail("cannot read '" + path + "': " + std::strerror(error));
    return bytes;
}

// The module to work on: a file, or the embedded song.
std::vector<std::uint8_t> moduleBytes(const std::optional<std::string>& path) {
    if (path)
        return readFile(*path);
    EmbeddedResource song = embeddedSong();
    if (song.data == nullptr || song.size == 0)
        fail(1, "no song is embedded in this build");
    return {song.data, song.data + song.size};
}

std::string moduleLabel(const std::optional<std::string>& path) {
    return path ? "'" + *path + "'" : "the embedded song";
}

[[noreturn]] void invalidModule(const std::optional<std::string>& path, int result) {
    fail(1, moduleLabel(path) + " is not a valid module: " + loadResultText(result));
}

class FileOutput : public MixOutput {
  public:
    explicit FileOutput(std::FILE* file) : file_(file) {}
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        if (ok && std::fwrite(bytes, 1, count, file_) != count)
            ok = false;
    }
    bool ok = true;

  private:
    std::FILE* file_;
};

bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

std::uint64_t parseChunks(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9)
        fail(2, "--chunks needs a whole number, not '" + text + "'");
    std::uint64_t n = std::stoull(text);
    if (n > kMaxChunks)
        fail(2, "--chunks must be at most " + std::to_string(kMaxChunks));
    return n;
}

std::uint64_t parseSeconds(const std::string& text) {
    char* end = nullptr;
    double s = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !std::isfinite(s) || s < 0)
        fail(2, "--seconds needs a number of seconds, not '" + text + "'");
    double chunks = std::floor(s * kChunksPerSecond + 0.5);
    if (chunks > double(kMaxChunks))
        fail(2, "--seconds must be at most " + std::to_string(kMaxChunks / kChunksPerSecond));
    return std::uint64_t(chunks);
}

int info(const std::vector<std::string>& args) {
    if (args.size() > 1)
        fail(2, "info takes at most one module file");
    std::optional<std::string> path;
    if (!args.empty()) {
        if (args[0].size() > 1 && args[0][0] == '-')
            fail(2, "unknown option '" + args[0] + "'");
        path = args[0];
    }
    std::vector<std::uint8_t> image = moduleBytes(path);
    std::uint8_t tag[4] = {};
    for (int i = 0; i < 4 && 26 + std::size_t(i) < image.size(); ++i)
        tag[i] = image[26 + i];
    SongModule song(image.data(), image.size());
    int result = song.load();
    if (result != kLoadOk)
        invalidModule(path, result);
    std::cout << describeSong(song, tag, image.size());
    return 0;
}

int render(const std::vector<std::string>& args) {
    std::optional<std::string> path, out;
    std::optional<std::uint64_t> chunks;
    bool mono = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                fail(2, a + " needs a value");
            return args[++i];
        };
        if (a == "--module") {
            path = value();
        } else if (a == "--chunks" || a == "--seconds") {
            if (chunks)
                fail(2, "give --chunks or --seconds once");
            chunks = a == "--chunks" ? parseChunks(value()) : parseSeconds(value());
        } else if (a == "--mono") {
            mono = true;
        } else if (a == "-o") {
            out = value();
        } else {
            fail(2, "unknown argument '" + a + "'");
        }
    }
    if (!chunks)
        fail(2, "render needs --chunks N or --seconds S");
    if (!out)
        fail(2, "render needs -o OUT");

    std::vector<std::uint8_t> image = moduleBytes(path);
    // Check the module before creating the output, so a bad module leaves
    // no file behind.
    {
        std::vector<std::uint8_t> probe = image;
        SongModule song(probe.data(), probe.size());
        int result = song.load();
        if (result != kLoadOk)
            invalidModule(path, result);
    }

    std::FILE* file = std::fopen(out->c_str(), "wb");
    if (!file)
        ioFail("cannot create '" + *out + "': " + std::strerror(errno));
    int channels = mono ? 1 : 2;
    bool ok = true;
    if (endsWith(*out, ".wav")) {
        std::uint64_t bytes = *chunks * kChunkFrames * std::uint64_t(channels);
        std::vector<std::uint8_t> header = wavHeader(std::uint32_t(bytes), channels);
        ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    }
    FileOutput output(file);
    int result = renderSong(image, *chunks, !mono, output);
    ok = ok && output.ok;
    ok = std::fclose(file) == 0 && ok;
    if (result != 0) {
        std::remove(out->c_str());
        invalidModule(path, result);
    }
    if (!ok)
        ioFail("cannot write '" + *out + "'");
    return 0;
}

int exportSong(const std::vector<std::string>& args) {
    std::optional<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else
            fail(2, "unknown argument '" + args[i] + "'");
    }
    if (!out)
        fail(2, "export needs -o FILE");
    EmbeddedResource song = embeddedSong();
    if (song.data == nullptr || song.size == 0)
        fail(1, "no song is embedded in this build");
    std::ofstream file(*out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(song.data), std::streamsize(song.size));
    file.close();
    if (!file)
        ioFail("cannot write '" + *out + "'");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2)
            fail(2, "no command");
        std::string command = argv[1];
        std::vector<std::string> args(argv + 2, argv + argc);
        if (command == "info")
            return info(args);
        if (command == "render")
            return render(args);
        if (command == "export")
            return exportSong(args);
        if (command == "-h" || command == "--help" || command == "help") {
            std::cout << kUsage;
            return 0;
        }
        fail(2, "unknown command '" + command + "'");
    } catch (const Failure& f) {
        return f.status;
    } catch (const std::exception& e) {
        std::cerr << "derivar-song: " << e.what() << "\n";
        return 2;
    }
}

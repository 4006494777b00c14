// Render speed of the music core, beside the cheapest loop of the same kind.
//
//   music_bench                  times a 2.5-minute song (and the embedded song,
//                                when there is one) against the minimal loop and
//                                prints multiples of real time and their ratio
//   music_bench --once WHAT [S]  renders S seconds (default 150) of WHAT (song,
//                                minimal or embedded) once and prints nothing
//                                else: the driver for instruction counts, e.g.
//                                valgrind --tool=callgrind music_bench --once song
//
// The song runs exactly as the music worker does: Sequencer::renderChunk, one
// tick then one chunk mixed, per 20 ms chunk (through derivar-song's offline
// render). The minimal loop mixes four looping
// channels with the same fetch (double accumulator and step, volume shift,
// running sums) and nothing else: no sequencer, no overlay, no routing.
#include "assets/resources.h"
#include "music/sequencer.h"
#include "music/song_render.h"
#include "tools/songc/song_compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// About 150 s: 78 steps of 16 rows at 6 ticks, every voice busy, every
// modulator running somewhere.
const char* kLongSong = R"(
song "BENCH"
table sine    sine amp=120 cycles=2
table square  square amp=100
table saw     saw amp=100
table swell   env 0 255/6 200/10 160/47
table wobble  sine amp=6
table flip    env 0 255/32 0/31
table climb   ramp -100 100

synth lead
  wave sine length=32
  volume 64
  adsr swell length=64 speed=1 mode=once
  lfo wobble depth=1 length=64 delay=12 speed=1 mode=loop
end

synth bass
  wave square length=64
  volume 48
  eg flip length=64 speed=2 mode=loop
  fx smooth param=8 delay=4
end

synth pad
  wave saw length=64
  volume 40
  fx invert param=2 delay=0
  mod climb length=64 speed=3 mode=loop
end

sample kick
  length 600
  volume 64
  sine period=40 to=160 amp=127 decay=120
end

sample hat
  length 200
  volume 40
  noise amp=100 decay=40
end

pattern melA
  C-4 lead | --- | E-4 lead | ---
  G-4 lead | --- | --- | ---
  C-5 lead vibrato:4 | --- *3
  B-4 lead | --- | G-4 lead arpeggio:0x37 | ---
end

pattern melB
  A-3 lead | --- | C-4 lead | ---
  E-4 lead slide:-1 | --- | --- | ---
  D-4 lead | --- *3
  C-4 lead | --- | B-3 lead | ---
end

pattern bass
  C-2 bass | --- | C-2 bass | ---
  C-2 bass | --- | G-1 bass | ---
  A#1 bass | --- | A#1 bass | ---
  F-1 bass | --- | G-1 bass | ---
end

pattern pad
  C-3 pad | --- *7
  G-2 pad | --- *7
end

pattern drums
  C-3 kick | --- | C-3 hat | ---
  C-3 kick | --- | C-3 hat | ---
  C-3 kick | --- | C-3 hat | ---
  C-3 kick | C-3 hat | C-3 hat | C-3 hat
end

steps
  melA | bass | pad | drums *20
  melB | bass +5 | pad +5 | drums *20
  melA +2 | bass +2 | pad | drums *20
  melB | bass | pad +7 | drums *18
end
)";

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Keeps the output alive so the mixing cannot be optimised away.
struct Checksum : MixOutput {
    std::uint32_t sum = 0;
    void submit(const std::uint8_t* bytes, std::uint32_t count) override {
        for (std::uint32_t i = 0; i < count; i += 97) {
            sum = sum * 31 + bytes[i];
        }
    }
};

std::uint32_t renderStereo(std::vector<std::uint8_t> image, int chunks) {
    Checksum out;
    if (renderSong(image, std::uint64_t(chunks), true, out) != 0) {
        std::fprintf(stderr, "music_bench: the song does not load\n");
        return 0;
    }
    return out.sum;
}

// The minimal loop: four looping channels over a 4 KB source, fetched frame
// by frame with the same arithmetic as the mixer, summed (channels 0 and 3
// left, 1 and 2 right), divided by four and stored. The channels live in
// locals for the whole chunk, as a hand-tuned loop would keep them.
struct MinimalChannel {
    double step, accumulator;
    std::uint32_t position, loopEnd;
    std::int32_t volume;
};

inline std::int32_t fetch(const std::uint8_t* source, MinimalChannel& ch) {
    const std::int32_t d = ((source[ch.position] - 128) * ch.volume) >> 6;
    ch.accumulator += 1.0;
    if (ch.accumulator >= ch.step) {
        ch.accumulator -= ch.step;
        if (++ch.position >= ch.loopEnd) {
            ch.position = 0;
        }
    }
    return d;
}

std::uint32_t renderMinimal(int chunks) {
    std::vector<std::uint8_t> source(4096);
    std::uint32_t seed = 1;
    for (std::uint8_t& b : source) {
        seed = seed * 1103515245 + 12345;
        b = std::uint8_t(seed >> 16);
    }
    MinimalChannel channels[4] = {{44100.0 / 8363, 0, 0, 4096, 64},
                                  {44100.0 / 4096, 0, 0, 2048, 48},
                                  {44100.0 / 16000, 0, 0, 1024, 32},
                                  {44100.0 / 22050, 0, 0, 512, 40}};
    std::uint8_t buffer[kMixBufferSize];
    Checksum out;
    std::int32_t l = 0, r = 0;
    const std::uint8_t* src = source.data();
    for (int c = 0; c < chunks; ++c) {
        MinimalChannel a = channels[0], b = channels[1], e = channels[2], g = channels[3];
        for (int f = 0; f < kChunkFrames; ++f) {
            const std::int32_t left = fetch(src, a) + fetch(src, g);
            const std::int32_t right = fetch(src, b) + fetch(src, e);
            l = (l + left) / 4;
            r = (r + right) / 4;
            buffer[2 * f] = std::uint8_t(l + 128);
            buffer[2 * f + 1] = std::uint8_t(r + 128);
        }
        channels[0] = a;
        channels[1] = b;
        channels[2] = e;
        channels[3] = g;
        out.submit(buffer, kMixBufferSize);
    }
    return out.sum;
}

std::vector<std::uint8_t> longSong() {
    std::string error;
    auto module = compileSong(kLongSong, SongLayout::V3, &error);
    if (!module) {
        std::fprintf(stderr, "music_bench: %s\n", error.c_str());
        return {};
    }
    return *module;
}

std::vector<std::uint8_t> embedded() {
    EmbeddedResource r = embeddedSong();
    return r.data ? std::vector<std::uint8_t>(r.data, r.data + r.size)
                  : std::vector<std::uint8_t>{};
}

template <typename Render>
double bestSeconds(int runs, Render render) {
    double best = 1e9;
    volatile std::uint32_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        const double t0 = cpuSeconds();
        sink = sink + render();
        best = std::min(best, cpuSeconds() - t0);
    }
    return best;
}

void report(const char* what, double audioSeconds, double cpu) {
    std::printf("%-26s %7.1f s of audio in %8.2f ms: %7.0fx real time\n", what, audioSeconds,
                cpu * 1e3, audioSeconds / cpu);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--once") == 0) {
        const double seconds = argc >= 4 ? std::atof(argv[3]) : 150.0;
        const int chunks = int(seconds * kChunksPerSecond);
        const std::string what = argv[2];
        volatile std::uint32_t sink = 0;
        if (what == "song") {
            sink = renderStereo(longSong(), chunks);
        } else if (what == "embedded") {
            sink = renderStereo(embedded(), chunks);
        } else if (what == "minimal") {
            sink = renderMinimal(chunks);
        } else {
            return 2;
        }
        return sink == 0xFFFFFFFF ? 1 : 0;
    }

    const std::vector<std::uint8_t> song = longSong();
    if (song.empty()) {
        return 1;
    }
    const int chunks = 150 * kChunksPerSecond;
    const double audio = double(chunks) / kChunksPerSecond;
    const int runs = 7;
    const double songCpu = bestSeconds(runs, [&] { return renderStereo(song, chunks); });
    const double minimalCpu = bestSeconds(runs, [&] { return renderMinimal(chunks); });
    std::printf("best of %d runs, one thread, CPU time\n", runs);
    report("2.5-minute song", audio, songCpu);
    report("minimal 4-channel loop", audio, minimalCpu);
    std::printf("song / minimal loop: %.2fx the time\n", songCpu / minimalCpu);
    const std::vector<std::uint8_t> game = embedded();
    if (!game.empty()) {
        const double gameCpu = bestSeconds(runs, [&] { return renderStereo(game, chunks); });
        report("embedded song", audio, gameCpu);
        std::printf("embedded / minimal loop: %.2fx the time\n", gameCpu / minimalCpu);
    } else {
        std::printf("no song is embedded in this build\n");
    }
    return 0;
}

// Generators for synth tables and sample data: waveforms, ramps and
// envelopes evaluated at each byte position, summed layer by layer, then
// rounded and clipped to a signed byte.
//
// Only +, -, *, / and floor are used (the sine and the decay are computed
// here, not taken from the maths library), so a source compiles to the same
// bytes on every machine. Every setting is read into a bounded finite range
// (see readWaveLayer), so no sum overflows and no NaN reaches the rounding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct EnvSegment {
    double level = 0;  // 0..255, reached on the segment's last position
    int positions = 0; // 0..65535
};

struct WaveLayer {
    std::string kind; // sine, triangle, saw, square, noise, ramp, env
    // sine, triangle, saw, square, noise: the key=value settings.
    double amp = 127;
    std::optional<double> period, cycles, to;
    double phase = 0; // degrees
    double duty = 0.5;
    double decay = 0; // half-life in positions; 0: none
    double attack = 0;
    std::uint32_t seed = 1;
    // ramp FROM TO
    double from = 0, until = 0;
    // env START LEVEL/POSITIONS ...
    double start = 0;
    std::vector<EnvSegment> segments;
};

bool waveKindKnown(const std::string& kind);
// Reads the words after the generator's name into `layer` (whose `kind` is
// set and known). Returns what is wrong with them, or an empty string.
std::string readWaveLayer(const std::vector<std::string>& words, WaveLayer& layer);
// Adds the layer's value at each position 0..sum.size()-1 to `sum`.
void addWaveLayer(const WaveLayer& layer, std::vector<double>& sum);
// Rounds half away from zero and clips to -128..127.
int roundToByte(double value);

// sin(2 pi turns), good to about 1e-9.
double sineOfTurns(double turns);
// 2 to the power -x for x >= 0.
double halvings(double x);

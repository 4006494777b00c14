// Generators for synth tables and sample data: waveforms, ramps and
// envelopes evaluated at each byte position, summed layer by layer, then
// rounded and clipped to a signed byte.
//
// Only +, -, *, / and floor are used (the sine and the decay are computed
// here, not taken from the maths library), so a source compiles to the same
// bytes on every machine.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct WaveLayer {
    std::string kind;                                   // sine, triangle, saw, ...
    std::vector<std::string> positional;                // ramp and env points
    std::vector<std::pair<std::string, double>> params; // key=value settings
    int line = 0;
};

bool waveKindKnown(const std::string& kind);
// Empty when the layer's settings are valid, else what is wrong with them.
std::string checkWaveLayer(const WaveLayer& layer);
// Adds the layer's value at each position 0..sum.size()-1 to `sum`.
void addWaveLayer(const WaveLayer& layer, std::vector<double>& sum);
// Rounds half away from zero and clips to -128..127.
int roundToByte(double value);

// sin(2 pi turns), good to about 1e-9.
double sineOfTurns(double turns);
// 2 to the power -x for x >= 0.
double halvings(double x);

#include "tools/songc/waveforms.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::optional<double> param(const WaveLayer& layer, const std::string& key) {
    std::optional<double> value;
    for (const auto& [k, v] : layer.params)
        if (k == key)
            value = v;
    return value;
}

double paramOr(const WaveLayer& layer, const std::string& key, double fallback) {
    return param(layer, key).value_or(fallback);
}

bool isPeriodic(const std::string& kind) {
    return kind == "sine" || kind == "triangle" || kind == "saw" || kind == "square" ||
           kind == "noise";
}

// Reads "LEVEL/POSITIONS" into its two parts.
bool envPoint(const std::string& text, double& level, double& count) {
    size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    char* end = nullptr;
    std::string a = text.substr(0, slash), b = text.substr(slash + 1);
    level = std::strtod(a.c_str(), &end);
    if (a.empty() || *end)
        return false;
    count = std::strtod(b.c_str(), &end);
    return !b.empty() && !*end && count >= 0;
}

bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && !*end;
}

// Value of a periodic shape at a phase in [0, 1).
double shape(const std::string& kind, double phase, double duty) {
    if (kind == "sine")
        return sineOfTurns(phase);
    if (kind == "triangle") {
        if (phase < 0.25)
            return 4 * phase;
        if (phase < 0.75)
            return 2 - 4 * phase;
        return 4 * phase - 4;
    }
    if (kind == "saw")
        return 2 * phase - 1;
    return phase < duty ? 1.0 : -1.0; // square
}

void addPeriodic(const WaveLayer& layer, std::vector<double>& sum) {
    double n = double(sum.size());
    double amp = paramOr(layer, "amp", 127);
    double start = param(layer, "period").value_or(n / paramOr(layer, "cycles", 1));
    double end = paramOr(layer, "to", start);
    double duty = paramOr(layer, "duty", 0.5);
    double decay = paramOr(layer, "decay", 0);
    double attack = paramOr(layer, "attack", 0);
    double phase = paramOr(layer, "phase", 0) / 360.0;
    phase -= std::floor(phase);
    // xorshift32: a fixed noise sequence for a given seed.
    std::uint32_t state = std::uint32_t(paramOr(layer, "seed", 1));
    if (state == 0)
        state = 0x9E3779B9u;
    for (size_t i = 0; i < sum.size(); ++i) {
        double value;
        if (layer.kind == "noise") {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            value = double(state >> 8) / 8388607.5 - 1.0;
        } else {
            value = shape(layer.kind, phase, duty);
        }
        double level = amp;
        if (decay > 0)
            level *= halvings(double(i) / decay);
        if (attack > 0 && double(i) < attack)
            level *= double(i) / attack;
        sum[i] += value * level;
        double period = start + (end - start) * double(i) / n;
        phase += 1.0 / period;
        phase -= std::floor(phase);
    }
}

} // namespace

double sineOfTurns(double turns) {
    turns -= std::floor(turns);
    double q = turns * 4;
    int quadrant = int(q);
    double x = (q - quadrant) * (kPi / 2); // 0 .. pi/2
    double x2 = x * x;
    // Taylor series to x^15 / x^14: below 1e-9 on the quarter wave.
    double s = x, c = 1, ts = x, tc = 1;
    for (int k = 1; k <= 7; ++k) {
        ts *= -x2 / double((2 * k) * (2 * k + 1));
        tc *= -x2 / double((2 * k - 1) * (2 * k));
        s += ts;
        c += tc;
    }
    switch (quadrant & 3) {
    case 0:
        return s;
    case 1:
        return c;
    case 2:
        return -s;
    default:
        return -c;
    }
}

double halvings(double x) {
    double whole = std::floor(x);
    double f = (x - whole) * 0.69314718055994530942; // ln 2
    // e^-f for f in [0, ln 2), series to f^16.
    double term = 1, sum = 1;
    for (int k = 1; k <= 16; ++k) {
        term *= -f / k;
        sum += term;
    }
    if (whole > 2000)
        return 0;
    return std::ldexp(sum, -int(whole));
}

int roundToByte(double value) {
    double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (r < -128)
        return -128;
    if (r > 127)
        return 127;
    return int(r);
}

bool waveKindKnown(const std::string& kind) {
    return isPeriodic(kind) || kind == "ramp" || kind == "env";
}

std::string checkWaveLayer(const WaveLayer& layer) {
    if (isPeriodic(layer.kind)) {
        if (!layer.positional.empty())
            return "'" + layer.positional[0] + "': " + layer.kind + " takes key=value settings";
        static const char* keys[] = {"amp",  "period", "cycles", "to",  "phase",
                                     "duty", "decay",  "attack", "seed"};
        for (const auto& [k, v] : layer.params) {
            bool known = false;
            for (const char* key : keys)
                known = known || k == key;
            if (!known)
                return "unknown setting '" + k + "' for " + layer.kind;
            if ((k == "period" || k == "cycles" || k == "to") && !(v > 0))
                return "'" + k + "' must be above 0";
            if ((k == "decay" || k == "attack") && v < 0)
                return "'" + k + "' must not be negative";
            if (k == "duty" && (v < 0 || v > 1))
                return "'duty' must be 0..1 (the high part of a cycle)";
            if (k == "seed" && (v < 0 || v > 4294967295.0 || v != std::floor(v)))
                return "'seed' must be a whole number 0..4294967295";
        }
        return "";
    }
    if (!layer.params.empty())
        return "'" + layer.params[0].first + "=': " + layer.kind + " takes plain values";
    double a, b;
    if (layer.kind == "ramp") {
        if (layer.positional.size() != 2 || !number(layer.positional[0], a) ||
            !number(layer.positional[1], b))
            return "expected: ramp FROM TO";
        return "";
    }
    // env LEVEL LEVEL/POSITIONS ...
    if (layer.positional.empty() || !number(layer.positional[0], a))
        return "expected: env START LEVEL/POSITIONS ...";
    for (size_t i = 1; i < layer.positional.size(); ++i)
        if (!envPoint(layer.positional[i], a, b))
            return "'" + layer.positional[i] + "' is not LEVEL/POSITIONS";
    return "";
}

void addWaveLayer(const WaveLayer& layer, std::vector<double>& sum) {
    if (isPeriodic(layer.kind)) {
        addPeriodic(layer, sum);
        return;
    }
    size_t n = sum.size();
    if (layer.kind == "ramp") {
        double from = 0, to = 0;
        number(layer.positional[0], from);
        number(layer.positional[1], to);
        for (size_t i = 0; i < n; ++i)
            sum[i] += n > 1 ? from + (to - from) * double(i) / double(n - 1) : from;
        return;
    }
    // env: levels 0..255 as the loaded table holds them, stored as level - 128.
    // Position 0 holds the start level; each segment then moves linearly to
    // its level, reaching it on its last position; the last level holds.
    double level = 0;
    number(layer.positional[0], level);
    size_t i = 0;
    if (n > 0)
        sum[i++] += level - 128;
    for (size_t p = 1; p < layer.positional.size() && i < n; ++p) {
        double target = 0, count = 0;
        envPoint(layer.positional[p], target, count);
        size_t steps = size_t(count);
        double from = level;
        for (size_t k = 1; k <= steps && i < n; ++k, ++i)
            sum[i] += from + (target - from) * double(k) / double(steps) - 128;
        level = target;
    }
    for (; i < n; ++i)
        sum[i] += level - 128;
}

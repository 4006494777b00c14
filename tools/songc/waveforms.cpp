/*
 * Turns the words after a generator's name into a WaveLayer, and adds that layer's value at each
 * position of a double buffer that the caller later rounds with roundToByte. readWaveLayer sends
 * the periodic kinds to key=value parsing and sends ramp and env to plain-value parsing. Each
 * reader returns its first problem as text, or an empty string. addWaveLayer dispatches the same
 * way: periodic layers step a phase in turns through shape or a xorshift noise sequence, scaled by
 * amp, decay and attack. sineOfTurns and halvings are built from series, so every sum uses only
 * basic arithmetic.
 */
#include "tools/songc/waveforms.h"

#include "base/numbers.h"
#include "base/quote.h"

#include <cmath>
#include <string_view>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Noise counts as periodic here: it is parsed with the key=value settings and generated by
// addPeriodic, though it uses no phase.
bool isPeriodic(const std::string& kind) {
    return kind == "sine" || kind == "triangle" || kind == "saw" || kind == "square" ||
           kind == "noise";
}

// The settings of the periodic generators and their ranges. The bounds keep
// every product and sum finite (layers of the largest amplitude add up far
// below the range of a double) and the shortest period keeps the phase step
// finite, so no NaN or infinity reaches the rounding to bytes.
struct Setting {
    const char* key;
    double low, high;
    double WaveLayer::*value;
};

constexpr double kLarge = 1000000;

// The member pointer lets readPeriodic store these five keys with one loop; seed, period, cycles
// and to are read separately because they are an integer or optional fields.
constexpr Setting kSettings[] = {
    {"amp", -kLarge, kLarge, &WaveLayer::amp}, {"phase", -kLarge, kLarge, &WaveLayer::phase},
    {"duty", 0, 1, &WaveLayer::duty},          {"decay", 0, kLarge, &WaveLayer::decay},
    {"attack", 0, kLarge, &WaveLayer::attack},
};
constexpr double kShortestPeriod = 0.001;

// Which settings each periodic generator takes.
bool takes(const std::string& kind, const std::string& key) {
    // amp, decay and attack apply to every periodic kind; noise adds only seed, and only square
    // takes duty.
    if (key == "amp" || key == "decay" || key == "attack") {
        return true;
    }
    if (kind == "noise") {
        return key == "seed";
    }
    if (key == "duty") {
        return kind == "square";
    }
    return key == "period" || key == "cycles" || key == "to" || key == "phase";
}

// Reads one number of a generator; the error names it as `what`.
bool readSetting(std::string_view text, double low, double high, const std::string& what,
                 double& value, std::string& error) {
    const base::Number<double> n = base::readReal(text, low, high, base::Radix::DecimalOrHex);
    if (!n.ok()) {
        error = what + " " + n.error;
        return false;
    }
    value = n.value;
    return true;
}

std::string readPeriodic(const std::vector<std::string>& words, WaveLayer& layer) {
    // Settings are read in order and the first bad word ends the reading; a key given twice keeps
    // its last value.
    for (const std::string& word : words) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
            return base::quoted(word) + ": " + layer.kind + " takes key=value settings";
        }
        const std::string key = word.substr(0, eq);
        const std::string_view text = std::string_view(word).substr(eq + 1);
        const std::string what = base::quoted(key);
        if (!takes(layer.kind, key)) {
            return "unknown setting " + what + " for " + layer.kind;
        }
        std::string error;
        if (key == "seed") {
            const base::Number<std::int64_t> n =
                base::readInteger(text, 0, 4294967295, base::Radix::DecimalOrHex);
            if (!n.ok()) {
                return what + " " + n.error;
            }
            layer.seed = std::uint32_t(n.value);
            continue;
        }
        if (key == "period" || key == "cycles" || key == "to") {
            double v = 0;
            if (!readSetting(text, kShortestPeriod, kLarge, what, v, error)) {
                return error;
            }
            (key == "period" ? layer.period : key == "cycles" ? layer.cycles : layer.to) = v;
            continue;
        }
        // Only the entry whose key matches writes through its member pointer; takes has already
        // limited the remaining keys to amp, phase, duty, decay and attack.
        for (const Setting& s : kSettings) {
            if (key == s.key && !readSetting(text, s.low, s.high, what, layer.*s.value, error)) {
                return error;
            }
        }
    }
    return "";
}

std::string readRamp(const std::vector<std::string>& words, WaveLayer& layer) {
    if (words.size() != 2) {
        return "expected: ramp FROM TO";
    }
    std::string error;
    // The || stops at the first failure, so error names the first bad value and TO is then not
    // read.
    if (!readSetting(words[0], -kLarge, kLarge, "ramp FROM", layer.from, error) ||
        !readSetting(words[1], -kLarge, kLarge, "ramp TO", layer.until, error)) {
        return error;
    }
    return "";
}

std::string readEnv(const std::vector<std::string>& words, WaveLayer& layer) {
    if (words.empty()) {
        return "expected: env START LEVEL/POSITIONS ...";
    }
    std::string error;
    if (!readSetting(words[0], 0, 255, "the start level", layer.start, error)) {
        return error;
    }
    // Each later word is LEVEL/POSITIONS: a real level 0..255 and an integer count 0..65535,
    // appended in order.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& point = words[i];
        const size_t slash = point.find('/');
        if (slash == std::string::npos) {
            return base::quoted(point) + " is not LEVEL/POSITIONS";
        }
        EnvSegment segment;
        if (!readSetting(std::string_view(point).substr(0, slash), 0, 255,
                         "the level in " + base::quoted(point), segment.level, error)) {
            return error;
        }
        const base::Number<std::int64_t> n = base::readInteger(
            std::string_view(point).substr(slash + 1), 0, 65535, base::Radix::DecimalOrHex);
        if (!n.ok()) {
            return "the positions in " + base::quoted(point) + " " + n.error;
        }
        segment.positions = int(n.value);
        layer.segments.push_back(segment);
    }
    return "";
}

// Value of a periodic shape at a phase in [0, 1).
double shape(const std::string& kind, double phase, double duty) {
    if (kind == "sine") {
        return sineOfTurns(phase);
    }
    if (kind == "triangle") {
        // Triangle: 0 at phase 0, 1 at 0.25, -1 at 0.75, back to 0 at 1; phase 0.5 gives 2 - 2 =
        // 0.
        if (phase < 0.25) {
            return 4 * phase;
        }
        if (phase < 0.75) {
            return 2 - 4 * phase;
        }
        return 4 * phase - 4;
    }
    if (kind == "saw") {
        return 2 * phase - 1;
    }
    // Any other kind that reaches here is shaped as a square: +1 while the phase is below duty, -1
    // after.
    return phase < duty ? 1.0 : -1.0; // square
}

void addPeriodic(const WaveLayer& layer, std::vector<double>& sum) {
    double n = double(sum.size());
    const double amp = layer.amp;
    // With no period, the table length divided by cycles (default 1) gives it: 256 positions with
    // cycles=4 give a period of 64 positions. Without to, the period stays fixed.
    const double start = layer.period.value_or(n / layer.cycles.value_or(1));
    const double end = layer.to.value_or(start);
    const double duty = layer.duty;
    const double decay = layer.decay;
    const double attack = layer.attack;
    // Degrees become turns reduced into [0, 1): phase=450 gives 1.25, then 0.25.
    double phase = layer.phase / 360.0;
    phase -= std::floor(phase);
    // xorshift32: a fixed noise sequence for a given seed.
    std::uint32_t state = layer.seed;
    // A xorshift state of 0 stays 0 forever, so seed 0 is replaced by a nonzero constant.
    if (state == 0) {
        state = 0x9E3779B9u;
    }
    for (size_t i = 0; i < sum.size(); ++i) {
        double value;
        if (layer.kind == "noise") {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // state >> 8 keeps 24 bits, 0..16777215; dividing by half of 16777215 and subtracting
            // 1 puts the value in -1..1.
            value = double(state >> 8) / 8388607.5 - 1.0;
        } else {
            value = shape(layer.kind, phase, duty);
        }
        double level = amp;
        // decay is a half-life: at i = decay the level is halved, at 2 * decay quartered.
        if (decay > 0) {
            level *= halvings(double(i) / decay);
        }
        // attack scales the level linearly from 0 at position 0 to full at position attack.
        if (attack > 0 && double(i) < attack) {
            level *= double(i) / attack;
        }
        sum[i] += value * level;
        // The period moves linearly from start toward end across the table, and each position
        // advances the phase by one over it.
        double period = start + (end - start) * double(i) / n;
        phase += 1.0 / period;
        phase -= std::floor(phase);
    }
}

} // namespace

double sineOfTurns(double turns) {
    turns -= std::floor(turns);
    double q = turns * 4;
    // If the reduction rounds up to exactly 1, quadrant is 4 and the mask below folds it back to
    // 0.
    int quadrant = int(q);
    double x = (q - quadrant) * (kPi / 2); // 0 .. pi/2
    double x2 = x * x;
    // Taylor series to x^15 / x^14: below 1e-9 on the quarter wave.
    double s = x, c = 1, ts = x, tc = 1;
    for (int k = 1; k <= 7; ++k) {
        // Each term comes from the one before: the sine term x^(2k+1)/(2k+1)! is the previous term
        // times -x^2/((2k)(2k+1)), and the cosine term is built the same way.
        ts *= -x2 / double((2 * k) * (2 * k + 1));
        tc *= -x2 / double((2 * k - 1) * (2 * k));
        s += ts;
        c += tc;
    }
    // sin over a quarter turn plus x is sin x, cos x, -sin x or -cos x; turns 0.3 gives quadrant 1
    // and x = 0.314, and cos x = 0.951 = sin(0.6 pi).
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
    // 2^-x = 2^-whole * e^(-f) with f = frac * ln 2; for x = 1.5 this gives whole 1 and e^-0.3466
    // = 0.7071, for a result of 0.3536.
    double whole = std::floor(x);
    double f = (x - whole) * 0.69314718055994530942; // ln 2
    // e^-f for f in [0, ln 2), series to f^16.
    double term = 1, sum = 1;
    for (int k = 1; k <= 16; ++k) {
        term *= -f / k;
        sum += term;
    }
    // 2^-2000 is below the smallest double, so the result is 0; the check also keeps int(whole) in
    // range.
    if (whole > 2000) {
        return 0;
    }
    return std::ldexp(sum, -int(whole));
}

int roundToByte(double value) {
    // Half away from zero: 2.5 gives 3 and -2.5 gives -3.
    double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (r < -128) {
        return -128;
    }
    if (r > 127) {
        return 127;
    }
    return int(r);
}

bool waveKindKnown(const std::string& kind) {
    return isPeriodic(kind) || kind == "ramp" || kind == "env";
}

std::string readWaveLayer(const std::vector<std::string>& words, WaveLayer& layer) {
    if (isPeriodic(layer.kind)) {
        return readPeriodic(words, layer);
    }
    for (const std::string& word : words) {
        // ramp and env take plain numbers only; the message quotes the word up to and including
        // '='.
        if (const size_t eq = word.find('='); eq != std::string::npos) {
            return base::quoted(word.substr(0, eq + 1)) + ": " + layer.kind + " takes plain values";
        }
    }
    return layer.kind == "ramp" ? readRamp(words, layer) : readEnv(words, layer);
}

void addWaveLayer(const WaveLayer& layer, std::vector<double>& sum) {
    if (isPeriodic(layer.kind)) {
        addPeriodic(layer, sum);
        return;
    }
    size_t n = sum.size();
    if (layer.kind == "ramp") {
        const double from = layer.from, to = layer.until;
        for (size_t i = 0; i < n; ++i) {
            // from at position 0 and to at n-1: n = 5, from 0, to 8 gives 0, 2, 4, 6, 8. A single
            // position gets from, which avoids a division by zero.
            sum[i] += n > 1 ? from + (to - from) * double(i) / double(n - 1) : from;
        }
        return;
    }
    // env: levels 0..255 as the loaded table holds them, stored as level - 128.
    // Position 0 holds the start level; each segment then moves linearly to
    // its level, reaching it on its last position; the last level holds.
    double level = layer.start;
    size_t i = 0;
    if (n > 0) {
        sum[i++] += level - 128;
    }
    // Example: start 0, one segment 255/4 and n = 8 give 63.75, 127.5, 191.25 and 255 at positions
    // 1..4, then 255 held at 5..7, all minus 128. A segment of 0 positions adds nothing but moves
    // the level to its target.
    for (size_t p = 0; p < layer.segments.size() && i < n; ++p) {
        const double target = layer.segments[p].level;
        const auto steps = size_t(layer.segments[p].positions);
        const double from = level;
        for (size_t k = 1; k <= steps && i < n; ++k, ++i) {
            sum[i] += from + (target - from) * double(k) / double(steps) - 128;
        }
        level = target;
    }
    for (; i < n; ++i) {
        sum[i] += level - 128;
    }
}

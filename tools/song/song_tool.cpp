/*
 * Produces the two texts the song tool writes besides the audio: a WAV header sized for the
 * rendered PCM, and the info report. describeSong prints the name and the stored tag, then the
 * counts, then one line per instrument (three for a synth), and finally the songLength() result
 * converted to seconds. The small helpers turn raw mode and effect bytes into words and replace
 * characters that cannot be printed.
 */
#include "tools/song/song_tool.h"

#include "base/bytes.h"
#include "music/song_render.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using base::put16;
using base::put32;

// Appends the characters without the terminating NUL, so "RIFF" adds exactly four bytes.
void putText(std::vector<std::uint8_t>& v, const char* s) {
    for (; *s; ++s) {
        v.push_back(std::uint8_t(*s));
    }
}

} // namespace

// A 44-byte header: the RIFF size, 36 + dataBytes, counts everything after its own field, that is
// the 28 bytes of "WAVE" and the format chunk, the 8 bytes of the data chunk heading, and the
// data. With one byte per sample, bytes per second is the rate times channels and bytes per frame
// equals channels.
std::vector<std::uint8_t> wavHeader(std::uint32_t dataBytes, int channels) {
    std::vector<std::uint8_t> h;
    putText(h, "RIFF");
    put32(h, 36 + dataBytes);
    putText(h, "WAVE");
    putText(h, "fmt ");
    put32(h, 16);                                 // format chunk size
    put16(h, 1);                                  // PCM
    put16(h, std::uint32_t(channels));            // channels
    put32(h, kMixRate);                           // frames per second
    put32(h, kMixRate * std::uint32_t(channels)); // bytes per second
    put16(h, std::uint32_t(channels));            // bytes per frame
    put16(h, 8);                                  // bits per sample
    putText(h, "data");
    put32(h, dataBytes);
    return h;
}

namespace {

// 0 prints "off", 1 prints "once", and every other value prints "loop"; modulator() then adds the
// raw value, as in "loop (2)".
const char* modeName(std::uint8_t mode) {
    return mode == 0 ? "off" : mode == 1 ? "once" : "loop";
}

// Types 3 and 5 are both reported as morph; any value above 5 is printed with its number, for
// example "type 9 (no action)".
std::string fxName(std::uint8_t type) {
    switch (type) {
    case 0:
        return "off";
    case 1:
        return "smooth";
    case 2:
        return "invert";
    case 3:
        return "morph";
    case 4:
        return "next";
    case 5:
        return "morph (5)";
    default:
        return "type " + std::to_string(type) + " (no action)";
    }
}

// A negative delay leaves the delay out, which is how ADSR is printed. Mode 0 gives only "NAME
// off"; mode 2 with table 3, length 64, speed 1 and delay 0 gives "LFO loop (2) table 3 length 64
// speed 1 delay 0".
std::string modulator(const char* name, std::uint8_t mode, std::uint8_t table, std::uint16_t length,
                      std::uint8_t speed, int delay) {
    std::ostringstream s;
    s << name << " " << modeName(mode);
    if (mode != 0) {
        if (mode > 1) {
            s << " (" << int(mode) << ")";
        }
        s << " table " << int(table) << " length " << length << " speed " << int(speed);
        if (delay >= 0) {
            s << " delay " << delay;
        }
    }
    return s.str();
}

// Stops at the first NUL or after `size` bytes, whichever comes first, and turns every byte
// outside 32..126 into '?'.
std::string printable(const char* text, std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size && text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        s += c >= 32 && c < 127 ? char(c) : '?';
    }
    return s;
}

} // namespace

std::string describeSong(const SongModule& song, const std::uint8_t storedTag[4],
                         std::size_t imageSize) {
    std::ostringstream s;
    s << "name          \"" << printable(song.name, 26) << "\"\n";
    // Only the oldest tag takes all four bytes; otherwise byte 29 is the
    // synth-table count.
    bool oldest = std::memcmp(storedTag, "QXRV", 4) == 0;
    // A tag other than "V.3" is still shown, followed by the note that it was read as V.3.
    std::string tag = printable(reinterpret_cast<const char*>(storedTag), oldest ? 4 : 3);
    s << "tag           " << tag;
    if (tag != "V.3") {
        s << " (read as V.3)";
    }
    s << "\n";
    s << "size          " << imageSize << " bytes\n";
    s << "synth tables  " << song.synthTableCount << "\n";
    s << "steps         " << song.stepCount << "\n";
    s << "patterns      " << song.patternCount() << "\n";
    s << "instruments\n";
    for (int n = 1; n <= kInstrumentCount; ++n) {
        // Instruments are numbered from 1; the width of the leading space keeps the numbers 1 to 9
        // aligned with the two-digit ones.
        const Instrument& ins = *song.instrument(std::int16_t(n));
        s << (n < 10 ? "   " : "  ") << n << "  ";
        if (ins.isSynth) {
            const SynthSettings& t = ins.synth;
            s << "synth   wave table " << int(t.waveformTable) << ", " << t.waveformLength
              << " bytes, volume " << int(t.volume) << "\n";
            s << "         "
              << modulator("ADSR", t.adsrMode, t.adsrTable, t.adsrLength, t.adsrSpeed, -1) << "; "
              << modulator("LFO", t.lfoMode, t.lfoTable, t.lfoLength, t.lfoSpeed, t.lfoDelay);
            if (t.lfoMode != 0) {
                s << " depth " << int(t.lfoDepth);
            }
            s << "\n         "
              << modulator("EG", t.egMode, t.egTable, t.egLength, t.egSpeed, t.egDelay) << "; "
              << modulator("MOD", t.modMode, t.modTable, t.modLength, t.modSpeed, t.modDelay)
              << "; FX " << fxName(t.fxType);
            if (t.fxType != 0) {
                s << " param " << int(t.fxParam) << " delay " << int(t.fxDelay);
            }
            s << "\n";
        } else if (ins.length == 0) {
            s << "sample  empty";
            std::string name = printable(ins.name, 24);
            if (!name.empty()) {
                s << " \"" << name << "\"";
            }
            s << "\n";
        } else {
            s << "sample  \"" << printable(ins.name, 24) << "\" " << ins.length << " bytes, ";
            // A loop length of 2 or less is shown as "no loop"; otherwise the range runs from
            // loopStart to loopStart + loopLength.
            if (ins.loopLength > 2) {
                s << "loop " << ins.loopStart << ".." << ins.loopStart + ins.loopLength;
            } else {
                s << "no loop";
            }
            s << ", volume " << ins.volume << "\n";
        }
    }
    SongLength length = songLength(song);
    char seconds[32];
    // Ticks are divided by kChunksPerSecond to give seconds, printed with two decimals.
    std::snprintf(seconds, sizeof seconds, "%.2f", double(length.ticks) / kChunksPerSecond);
    s << "length        " << length.steps << " steps, " << seconds << " s\n";
    s << "              (" << length.ticks
      << " ticks at 50 per second from the first row, walking the rows with their speed\n"
      << "              changes and jumps until a step comes round again at the same speed;\n"
      << "              then the song goes on at step " << length.loopStep
      << ". The first row is read after " << length.leadIn << " ticks.)\n";
    return s.str();
}

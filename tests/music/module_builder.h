// Writes song module images for the tests: header, the fifteen instrument
// records, step table, patterns, synth tables and sample data, in the stored
// byte format (big-endian numbers, signed table and sample bytes).
#pragma once

#include "music/mixer.h"
#include "music/song_module.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsong {

struct Row {
    std::int8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};
using Pattern = std::array<Row, kPatternRows>;

struct StepEntry {
    std::uint16_t pattern = 0;
    std::int8_t soundTranspose = 0;
    std::int8_t noteTranspose = 0;
};
using Step = std::array<StepEntry, 4>;

using Record = std::array<std::uint8_t, kRecordSize>;
using Table = std::array<std::int8_t, kSynthTableSize>;

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

// A synth record in the "V.3" layout; waveformLength is in bytes.
inline Record synthRecord(const SynthSettings& s) {
    Record r{};
    r[0] = 0xFF;
    r[1] = s.waveformTable;
    put16(&r[2], std::uint16_t(s.waveformLength / 2));
    r[4] = s.adsrMode;
    r[5] = s.adsrTable;
    put16(&r[6], s.adsrLength);
    r[8] = s.adsrSpeed;
    r[9] = s.lfoMode;
    r[10] = s.lfoTable;
    r[11] = s.lfoDepth;
    put16(&r[12], s.lfoLength);
    r[14] = s.lfoDelay;
    r[15] = s.lfoSpeed;
    r[16] = s.egMode;
    r[17] = s.egTable;
    put16(&r[18], s.egLength);
    r[20] = s.egDelay;
    r[21] = s.egSpeed;
    r[22] = s.fxType;
    r[23] = s.fxParam;
    r[24] = s.fxDelay;
    r[25] = s.modMode;
    r[26] = s.modTable;
    r[27] = s.modSpeed;
    r[28] = s.modDelay;
    r[29] = s.volume;
    put16(&r[30], s.modLength);
    return r;
}

// A synth instrument playing table `table` (64 bytes) with every modulator
// off, at `volume`.
inline SynthSettings plainSynth(std::uint8_t table, std::uint8_t volume = 64) {
    SynthSettings s{};
    s.marker = 0xFF;
    s.waveformTable = table;
    s.waveformLength = 64;
    s.fxParam = 1;
    s.modSpeed = 1;
    s.volume = volume;
    return s;
}

struct ModuleBuilder {
    std::string name = "TEST SONG";
    std::string tag = "V.3";            // "V.3", "V.2" or the 4-byte "QXRV"
    std::uint8_t tableCountByte = 0xFF; // 0xFF: the number of tables
    std::vector<Table> tables;
    std::array<Record, kInstrumentCount> records{};
    std::array<std::vector<std::int8_t>, kInstrumentCount> sampleData;
    std::vector<Pattern> patterns;
    std::vector<Step> steps;

    // Sample instrument `number` (1..15); data of even size.
    void sample(int number, std::vector<std::int8_t> data, std::uint16_t loopStart = 0,
                std::uint16_t loopWords = 1, std::uint16_t volume = 64) {
        Record& r = records[number - 1];
        r = Record{};
        std::memcpy(r.data(), "sample", 6);
        put16(&r[24], std::uint16_t(data.size() / 2));
        put16(&r[26], loopStart);
        put16(&r[28], loopWords);
        put16(&r[30], volume);
        sampleData[number - 1] = std::move(data);
    }
    void synth(int number, const SynthSettings& s) {
        records[number - 1] = synthRecord(s);
        sampleData[number - 1].clear();
    }
    // One step with voice 0 on `pattern` and the other voices on `rest`.
    void addStep(std::uint16_t pattern, std::uint16_t rest = 0) {
        steps.push_back(
            Step{StepEntry{pattern}, StepEntry{rest}, StepEntry{rest}, StepEntry{rest}});
    }

    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> out(kStepTableOffset, 0);
        std::memcpy(out.data(), name.data(), std::min<std::size_t>(name.size(), 26));
        std::memcpy(&out[26], tag.data(), tag.size());
        if (tag.size() == 3)
            out[29] = tableCountByte == 0xFF ? std::uint8_t(tables.size()) : tableCountByte;
        put16(&out[30], std::uint16_t(steps.size()));
        for (int i = 0; i < kInstrumentCount; ++i)
            std::memcpy(&out[kHeaderSize + i * kRecordSize], records[i].data(), kRecordSize);
        std::uint16_t patternCount = 0;
        for (const Step& s : steps) {
            for (const StepEntry& e : s) {
                out.push_back(std::uint8_t(e.pattern >> 8));
                out.push_back(std::uint8_t(e.pattern));
                out.push_back(std::uint8_t(e.soundTranspose));
                out.push_back(std::uint8_t(e.noteTranspose));
                patternCount = std::max(patternCount, e.pattern);
            }
        }
        for (std::uint16_t p = 0; p < patternCount; ++p) {
            const Pattern empty{};
            const Pattern& pat = p < patterns.size() ? patterns[p] : empty;
            for (const Row& row : pat) {
                out.push_back(std::uint8_t(row.note));
                out.push_back(std::uint8_t((row.instrument << 4) | (row.effect & 15)));
                out.push_back(row.param);
            }
        }
        for (const Table& t : tables)
            for (std::int8_t b : t)
                out.push_back(std::uint8_t(b));
        for (int i = 0; i < kInstrumentCount; ++i)
            if (records[i][0] != 0xFF)
                for (std::int8_t b : sampleData[i])
                    out.push_back(std::uint8_t(b));
        return out;
    }
};

// Collects every submitted chunk.
struct CaptureOutput : MixOutput {
    std::vector<std::uint8_t> bytes;
    int chunks = 0;
    void submit(const std::uint8_t* data, std::uint32_t count) override {
        bytes.insert(bytes.end(), data, data + count);
        ++chunks;
    }
};

} // namespace testsong

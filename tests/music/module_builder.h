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

using Row = PatternRow; // note, instrument, effect, param
using Pattern = std::array<Row, kPatternRows>;

using StepEntry = StepTableEntry; // pattern, sound transpose, note transpose
using Step = std::array<StepEntry, kStepVoices>;

using Record = std::array<std::uint8_t, kRecordSize>;
using Table = std::array<std::int8_t, kSynthTableSize>;

// A synth record in the "V.3" layout; waveformLength is in bytes.
inline Record synthRecord(const SynthSettings& s) {
    Record r{};
    writeSynthRecord(s, r.data());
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
        SampleRecord s{};
        std::memcpy(s.name, "sample", 6);
        s.lengthWords = std::uint16_t(data.size() / 2);
        s.loopStart = loopStart;
        s.loopLengthWords = loopWords;
        s.volume = volume;
        records[number - 1] = Record{};
        writeSampleRecord(s, records[number - 1].data());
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
        std::uint16_t patternCount = 0;
        for (const Step& s : steps) {
            for (const StepEntry& e : s) {
                patternCount = std::max(patternCount, e.pattern);
            }
        }
        const ModuleSections at = moduleSections(steps.size(), patternCount, tables.size());
        std::size_t sampleBytes = 0;
        for (int i = 0; i < kInstrumentCount; ++i) {
            if (!isSynthRecord(records[i].data())) {
                sampleBytes += sampleData[i].size();
            }
        }
        std::vector<std::uint8_t> out(at.samples + sampleBytes, 0);

        ModuleHeader h{};
        std::memcpy(h.name, name.data(), std::min<std::size_t>(name.size(), kNameSize));
        std::memcpy(h.tag, tag.data(), kTagSize);
        h.tableCount = tableCountByte == 0xFF ? std::uint8_t(tables.size()) : tableCountByte;
        h.stepCount = std::uint16_t(steps.size());
        writeModuleHeader(h, out.data());
        if (tag.size() == std::size_t(kOldTagSize)) { // the old tag covers the table count
            std::memcpy(&out[kTagOffset], tag.data(), kOldTagSize);
        }
        for (int i = 0; i < kInstrumentCount; ++i) {
            std::memcpy(&out[instrumentRecordOffset(i)], records[i].data(), kRecordSize);
        }

        for (std::size_t step = 0; step < steps.size(); ++step) {
            for (std::size_t voice = 0; voice < kStepVoices; ++voice) {
                writeStepTableEntry(steps[step][voice],
                                    &out[at.steps + stepEntryOffset(step, voice)]);
            }
        }
        // Pattern numbers the steps use beyond the written patterns are empty.
        for (std::size_t p = 1; p <= std::min<std::size_t>(patterns.size(), patternCount); ++p) {
            for (std::size_t row = 0; row < kPatternRows; ++row) {
                writePatternRow(patterns[p - 1][row], &out[at.patterns + patternRowOffset(p, row)]);
            }
        }
        for (std::size_t t = 0; t < tables.size(); ++t) {
            std::memcpy(&out[at.tables + t * kSynthTableSize], tables[t].data(), kSynthTableSize);
        }
        std::size_t sampleAt = at.samples;
        for (int i = 0; i < kInstrumentCount; ++i) {
            if (!isSynthRecord(records[i].data()) && !sampleData[i].empty()) {
                std::memcpy(&out[sampleAt], sampleData[i].data(), sampleData[i].size());
                sampleAt += sampleData[i].size();
            }
        }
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

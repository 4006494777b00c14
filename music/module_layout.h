// The song module's byte layout, written down once: the header, the fifteen
// instrument records (sample and synth, the current "V.3" synth record and
// the older "V.2" one), the step-table entries and the pattern rows, and where
// each section starts. The loader, the song compiler and the tests' module
// builder read and write module bytes only through what is here.
//
// Two-byte numbers are big-endian. SampleRecord holds a sample record's
// numbers as stored (lengths in words); SynthSettings is the synth record as
// the instrument keeps it, with the waveform length in bytes: doubled on
// reading, halved on writing.
//
// Plain structs and functions over caller-owned bytes: no allocation, no
// checks against an image size (the loader checks the sections first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint16_t readBigEndian16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

inline void writeBigEndian16(std::uint8_t* p, std::uint16_t value) {
    p[0] = std::uint8_t(value >> 8);
    p[1] = std::uint8_t(value);
}

// ---------------------------------------------------------------------------
// Header: 32 bytes at the start of the image.

inline constexpr int kNameOffset = 0;
inline constexpr int kNameSize = 26; // padded with zero bytes
inline constexpr int kTagOffset = 26;
inline constexpr int kTagSize = 3;
inline constexpr int kTableCountOffset = 29; // N, one byte
inline constexpr int kStepCountOffset = 30;  // S, one word
inline constexpr int kHeaderSize = 32;

inline constexpr char kTagV3[] = "V.3";
inline constexpr char kTagV2[] = "V.2"; // older synth records, converted on load
// An older module carries this 4-byte tag over bytes 26..29, the table count
// included; the loader overwrites it with "V.3" and a zero count.
inline constexpr char kOldTag[] = "QXRV";
inline constexpr int kOldTagSize = 4;

struct ModuleHeader {
    char name[kNameSize];
    char tag[kTagSize];
    std::uint8_t tableCount;
    std::uint16_t stepCount;
};

inline ModuleHeader readModuleHeader(const std::uint8_t* image) {
    ModuleHeader h;
    std::memcpy(h.name, image + kNameOffset, kNameSize);
    std::memcpy(h.tag, image + kTagOffset, kTagSize);
    h.tableCount = image[kTableCountOffset];
    h.stepCount = readBigEndian16(image + kStepCountOffset);
    return h;
}

inline void writeModuleHeader(const ModuleHeader& h, std::uint8_t* image) {
    std::memcpy(image + kNameOffset, h.name, kNameSize);
    std::memcpy(image + kTagOffset, h.tag, kTagSize);
    image[kTableCountOffset] = h.tableCount;
    writeBigEndian16(image + kStepCountOffset, h.stepCount);
}

// ---------------------------------------------------------------------------
// Instrument records: 15 of 32 bytes after the header. Instrument number n
// (1..15) is record n - 1. Byte 0 tells the kind.

inline constexpr int kInstrumentCount = 15;
inline constexpr int kRecordSize = 32;
inline constexpr std::uint8_t kSynthMarker = 0xFF;

// Offset in the image of record `index` (0..14).
inline constexpr std::size_t instrumentRecordOffset(int index) {
    return std::size_t(kHeaderSize) + std::size_t(index) * kRecordSize;
}

inline bool isSynthRecord(const std::uint8_t* record) {
    return record[0] == kSynthMarker;
}

// Sample record.
inline constexpr int kSampleNameSize = 24;
inline constexpr int kSampleLengthOffset = 24;     // words
inline constexpr int kSampleLoopStartOffset = 26;  // bytes, used as stored
inline constexpr int kSampleLoopLengthOffset = 28; // words
inline constexpr int kSampleVolumeOffset = 30;     // 0..64; the sequencer reads the low byte

// The numbers as stored: the lengths in words. The loader doubles them.
struct SampleRecord {
    char name[kSampleNameSize]; // text, not used for sound; byte 0 must not be 0xFF
    std::uint16_t lengthWords;
    std::uint16_t loopStart;       // bytes
    std::uint16_t loopLengthWords; // 1 word or less: no loop
    std::uint16_t volume;
};

inline SampleRecord readSampleRecord(const std::uint8_t* record) {
    SampleRecord s;
    std::memcpy(s.name, record, kSampleNameSize);
    s.lengthWords = readBigEndian16(record + kSampleLengthOffset);
    s.loopStart = readBigEndian16(record + kSampleLoopStartOffset);
    s.loopLengthWords = readBigEndian16(record + kSampleLoopLengthOffset);
    s.volume = readBigEndian16(record + kSampleVolumeOffset);
    return s;
}

inline void writeSampleRecord(const SampleRecord& s, std::uint8_t* record) {
    std::memcpy(record, s.name, kSampleNameSize);
    writeBigEndian16(record + kSampleLengthOffset, s.lengthWords);
    writeBigEndian16(record + kSampleLoopStartOffset, s.loopStart);
    writeBigEndian16(record + kSampleLoopLengthOffset, s.loopLengthWords);
    writeBigEndian16(record + kSampleVolumeOffset, s.volume);
}

// Synth record, "V.3" layout: one field per offset. The five word fields are
// the waveform length (in words), the ADSR, LFO, EG and MOD lengths (in table
// positions).
inline constexpr int kSynthWaveformTable = 1;
inline constexpr int kSynthWaveformLength = 2; // words
inline constexpr int kSynthAdsrMode = 4;
inline constexpr int kSynthAdsrTable = 5;
inline constexpr int kSynthAdsrLength = 6;
inline constexpr int kSynthAdsrSpeed = 8;
inline constexpr int kSynthLfoMode = 9;
inline constexpr int kSynthLfoTable = 10;
inline constexpr int kSynthLfoDepth = 11;
inline constexpr int kSynthLfoLength = 12;
inline constexpr int kSynthLfoDelay = 14;
inline constexpr int kSynthLfoSpeed = 15;
inline constexpr int kSynthEgMode = 16;
inline constexpr int kSynthEgTable = 17;
inline constexpr int kSynthEgLength = 18;
inline constexpr int kSynthEgDelay = 20;
inline constexpr int kSynthEgSpeed = 21;
inline constexpr int kSynthFxType = 22;
inline constexpr int kSynthFxParam = 23;
inline constexpr int kSynthFxDelay = 24;
inline constexpr int kSynthModMode = 25;
inline constexpr int kSynthModTable = 26;
inline constexpr int kSynthModSpeed = 27;
inline constexpr int kSynthModDelay = 28;
inline constexpr int kSynthVolume = 29;
inline constexpr int kSynthModLength = 30;

// The settings of a synth instrument, one field per record field in record
// order; the word fields are native numbers and waveformLength is in bytes.
struct SynthSettings {
    std::uint8_t marker;          // 0xFF
    std::uint8_t waveformTable;   // synth table number of the waveform
    std::uint16_t waveformLength; // bytes
    std::uint8_t adsrMode;
    std::uint8_t adsrTable;
    std::uint16_t adsrLength;
    std::uint8_t adsrSpeed;
    std::uint8_t lfoMode;
    std::uint8_t lfoTable;
    std::uint8_t lfoDepth;
    std::uint16_t lfoLength;
    std::uint8_t lfoDelay;
    std::uint8_t lfoSpeed;
    std::uint8_t egMode;
    std::uint8_t egTable;
    std::uint16_t egLength;
    std::uint8_t egDelay;
    std::uint8_t egSpeed;
    std::uint8_t fxType;
    std::uint8_t fxParam;
    std::uint8_t fxDelay;
    std::uint8_t modMode;
    std::uint8_t modTable;
    std::uint8_t modSpeed;
    std::uint8_t modDelay;
    std::uint8_t volume;
    std::uint16_t modLength;
};

// Reads a "V.3" synth record.
inline SynthSettings readSynthRecord(const std::uint8_t* r) {
    SynthSettings s;
    s.marker = r[0];
    s.waveformTable = r[kSynthWaveformTable];
    s.waveformLength = std::uint16_t(readBigEndian16(r + kSynthWaveformLength) * 2);
    s.adsrMode = r[kSynthAdsrMode];
    s.adsrTable = r[kSynthAdsrTable];
    s.adsrLength = readBigEndian16(r + kSynthAdsrLength);
    s.adsrSpeed = r[kSynthAdsrSpeed];
    s.lfoMode = r[kSynthLfoMode];
    s.lfoTable = r[kSynthLfoTable];
    s.lfoDepth = r[kSynthLfoDepth];
    s.lfoLength = readBigEndian16(r + kSynthLfoLength);
    s.lfoDelay = r[kSynthLfoDelay];
    s.lfoSpeed = r[kSynthLfoSpeed];
    s.egMode = r[kSynthEgMode];
    s.egTable = r[kSynthEgTable];
    s.egLength = readBigEndian16(r + kSynthEgLength);
    s.egDelay = r[kSynthEgDelay];
    s.egSpeed = r[kSynthEgSpeed];
    s.fxType = r[kSynthFxType];
    s.fxParam = r[kSynthFxParam];
    s.fxDelay = r[kSynthFxDelay];
    s.modMode = r[kSynthModMode];
    s.modTable = r[kSynthModTable];
    s.modSpeed = r[kSynthModSpeed];
    s.modDelay = r[kSynthModDelay];
    s.volume = r[kSynthVolume];
    s.modLength = readBigEndian16(r + kSynthModLength);
    return s;
}

// Writes a "V.3" synth record, the marker byte included (whatever s.marker
// holds, byte 0 of a synth record is 0xFF).
inline void writeSynthRecord(const SynthSettings& s, std::uint8_t* r) {
    r[0] = kSynthMarker;
    r[kSynthWaveformTable] = s.waveformTable;
    writeBigEndian16(r + kSynthWaveformLength, std::uint16_t(s.waveformLength / 2));
    r[kSynthAdsrMode] = s.adsrMode;
    r[kSynthAdsrTable] = s.adsrTable;
    writeBigEndian16(r + kSynthAdsrLength, s.adsrLength);
    r[kSynthAdsrSpeed] = s.adsrSpeed;
    r[kSynthLfoMode] = s.lfoMode;
    r[kSynthLfoTable] = s.lfoTable;
    r[kSynthLfoDepth] = s.lfoDepth;
    writeBigEndian16(r + kSynthLfoLength, s.lfoLength);
    r[kSynthLfoDelay] = s.lfoDelay;
    r[kSynthLfoSpeed] = s.lfoSpeed;
    r[kSynthEgMode] = s.egMode;
    r[kSynthEgTable] = s.egTable;
    writeBigEndian16(r + kSynthEgLength, s.egLength);
    r[kSynthEgDelay] = s.egDelay;
    r[kSynthEgSpeed] = s.egSpeed;
    r[kSynthFxType] = s.fxType;
    r[kSynthFxParam] = s.fxParam;
    r[kSynthFxDelay] = s.fxDelay;
    r[kSynthModMode] = s.modMode;
    r[kSynthModTable] = s.modTable;
    r[kSynthModSpeed] = s.modSpeed;
    r[kSynthModDelay] = s.modDelay;
    r[kSynthVolume] = s.volume;
    writeBigEndian16(r + kSynthModLength, s.modLength);
}

// The "V.2" synth record has the same bytes 0..13. After them it keeps the
// LFO delay and speed, the EG and the volume one to three bytes later, and
// has no FX delay and no MOD modulator; bytes 14, 19 and 22 are unused.
inline constexpr int kV2FirstMovedByte = 14;
inline constexpr int kV2LfoDelay = 15;
inline constexpr int kV2LfoSpeed = 16;
inline constexpr int kV2EgMode = 17;
inline constexpr int kV2EgTable = 18;
inline constexpr int kV2EgLength = 20;
inline constexpr int kV2EgDelay = 23;
inline constexpr int kV2EgSpeed = 24;
inline constexpr int kV2Volume = 25;

// Where each byte 14..31 of a "V.3" record comes from in a "V.2" record, or,
// for the fields the older record lacks, the value a converted record gets:
// FX and MOD switched off, with FX parameter 1 and MOD speed 1.
struct V2ByteSource {
    int v3Offset;
    int v2Offset; // -1: not in the older record; `fill` is written instead
    std::uint8_t fill;
};
inline constexpr V2ByteSource kV2ToV3[] = {
    {kSynthLfoDelay, kV2LfoDelay, 0},
    {kSynthLfoSpeed, kV2LfoSpeed, 0},
    {kSynthEgMode, kV2EgMode, 0},
    {kSynthEgTable, kV2EgTable, 0},
    {kSynthEgLength, kV2EgLength, 0},
    {kSynthEgLength + 1, kV2EgLength + 1, 0},
    {kSynthEgDelay, kV2EgDelay, 0},
    {kSynthEgSpeed, kV2EgSpeed, 0},
    {kSynthFxType, -1, 0},
    {kSynthFxParam, -1, 1},
    {kSynthFxDelay, -1, 0},
    {kSynthModMode, -1, 0},
    {kSynthModTable, -1, 0},
    {kSynthModSpeed, -1, 1},
    {kSynthModDelay, -1, 0},
    {kSynthVolume, kV2Volume, 0},
    {kSynthModLength, -1, 0},
    {kSynthModLength + 1, -1, 0},
};

// The map names every byte from 14 to the end of the record exactly once.
constexpr bool v2MapCoversTheTail() {
    int seen[kRecordSize] = {};
    for (const V2ByteSource& m : kV2ToV3) {
        ++seen[m.v3Offset];
    }
    for (int i = 0; i < kRecordSize; ++i) {
        if (seen[i] != (i >= kV2FirstMovedByte ? 1 : 0)) {
            return false;
        }
    }
    return true;
}
static_assert(v2MapCoversTheTail());

// Rewrites a "V.2" synth record in place as a "V.3" one.
inline void convertSynthRecordV2ToV3(std::uint8_t* record) {
    std::uint8_t old[kRecordSize];
    std::memcpy(old, record, kRecordSize);
    for (const V2ByteSource& m : kV2ToV3) {
        record[m.v3Offset] = m.v2Offset >= 0 ? old[m.v2Offset] : m.fill;
    }
}

// Writes a synth record in the "V.2" layout: the fields the older record
// keeps, unused bytes 0. FX and MOD settings are not written (the caller
// refuses a synth that needs them); loading gives them the values above.
inline void writeSynthRecordV2(const SynthSettings& s, std::uint8_t* record) {
    std::uint8_t current[kRecordSize];
    writeSynthRecord(s, current);
    std::memcpy(record, current, kV2FirstMovedByte);
    std::memset(record + kV2FirstMovedByte, 0, kRecordSize - kV2FirstMovedByte);
    for (const V2ByteSource& m : kV2ToV3) {
        if (m.v2Offset >= 0) {
            record[m.v2Offset] = current[m.v3Offset];
        }
    }
}

// ---------------------------------------------------------------------------
// Step table: after the records, S steps of one 4-byte entry per voice.

inline constexpr int kStepTableOffset = kHeaderSize + kInstrumentCount * kRecordSize; // 512
inline constexpr int kStepVoices = 4;
inline constexpr int kStepEntrySize = 4;
inline constexpr int kStepSize = kStepVoices * kStepEntrySize; // 16
inline constexpr int kEntryPattern = 0;                        // word, 1-based
inline constexpr int kEntrySoundTranspose = 2; // signed, added to instrument numbers
inline constexpr int kEntryNoteTranspose = 3;  // signed, added to notes

struct StepTableEntry {
    std::uint16_t pattern = 0;
    std::int8_t soundTranspose = 0;
    std::int8_t noteTranspose = 0;
};

// Offset of the entry (step, voice) from the start of the step table.
inline constexpr std::size_t stepEntryOffset(std::size_t step, std::size_t voice) {
    return step * kStepSize + voice * kStepEntrySize;
}

inline StepTableEntry readStepTableEntry(const std::uint8_t* entry) {
    return {readBigEndian16(entry + kEntryPattern), std::int8_t(entry[kEntrySoundTranspose]),
            std::int8_t(entry[kEntryNoteTranspose])};
}

inline void writeStepTableEntry(const StepTableEntry& e, std::uint8_t* entry) {
    writeBigEndian16(entry + kEntryPattern, e.pattern);
    entry[kEntrySoundTranspose] = std::uint8_t(e.soundTranspose);
    entry[kEntryNoteTranspose] = std::uint8_t(e.noteTranspose);
}

// ---------------------------------------------------------------------------
// Patterns: after the step table, P patterns of 16 rows of 3 bytes; P is the
// largest pattern number in the step table.

inline constexpr int kPatternRows = 16;
inline constexpr int kRowSize = 3;
inline constexpr int kPatternSize = kPatternRows * kRowSize; // 48
inline constexpr int kRowNote = 0;                           // signed; 0: no note
inline constexpr int kRowInstrumentEffect = 1;               // instrument << 4 | effect
inline constexpr int kRowParam = 2;

struct PatternRow {
    std::int8_t note = 0;        // 0: no note
    std::uint8_t instrument = 0; // 0..15; 0: none
    std::uint8_t effect = 0;     // 0..15
    std::uint8_t param = 0;
};

// Offset of row `row` of pattern `pattern` (1..P) from the start of the patterns.
inline constexpr std::size_t patternRowOffset(std::size_t pattern, std::size_t row) {
    return (pattern - 1) * kPatternSize + row * kRowSize;
}

inline PatternRow readPatternRow(const std::uint8_t* row) {
    return {std::int8_t(row[kRowNote]), std::uint8_t(row[kRowInstrumentEffect] >> 4),
            std::uint8_t(row[kRowInstrumentEffect] & 0x0F), row[kRowParam]};
}

inline void writePatternRow(const PatternRow& r, std::uint8_t* row) {
    row[kRowNote] = std::uint8_t(r.note);
    row[kRowInstrumentEffect] = std::uint8_t((r.instrument << 4) | (r.effect & 0x0F));
    row[kRowParam] = r.param;
}

// ---------------------------------------------------------------------------
// Synth tables: N tables of 64 signed bytes after the patterns. Sample data:
// after the tables, each sample instrument's bytes in instrument order.

inline constexpr int kSynthTableSize = 64;

// Where each section starts, from the counts in the header and the step table.
struct ModuleSections {
    std::size_t steps;
    std::size_t patterns;
    std::size_t tables;
    std::size_t samples;
};

inline constexpr ModuleSections moduleSections(std::size_t stepCount, std::size_t patternCount,
                                               std::size_t tableCount) {
    const std::size_t patterns = std::size_t(kStepTableOffset) + stepCount * kStepSize;
    const std::size_t tables = patterns + patternCount * kPatternSize;
    return {std::size_t(kStepTableOffset), patterns, tables, tables + tableCount * kSynthTableSize};
}

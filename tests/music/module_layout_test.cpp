// The module layout against bytes written out by hand from the format's
// tables. The loader, the compiler and the module builder all go through
// these functions, so a round trip between them would agree with itself even
// with an offset wrong; fixed bytes do not.
#include "music/module_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A "V.3" synth record whose byte i holds i (after the 0xFF marker): a field
// read from or written to the wrong offset gets the wrong number.
Bytes countingSynthRecord() {
    Bytes r(kRecordSize);
    for (int i = 0; i < kRecordSize; ++i) {
        r[i] = std::uint8_t(i);
    }
    r[0] = 0xFF;
    return r;
}

} // namespace

TEST(ModuleLayoutSynthRecord, EveryFieldAtItsOffsetBothWays) {
    const Bytes bytes = countingSynthRecord();
    const SynthSettings s = readSynthRecord(bytes.data());
    struct Field {
        const char* name;
        unsigned value, expected;
    };
    const Field fields[] = {
        {"marker", s.marker, 0xFF},
        {"waveformTable", s.waveformTable, 1},
        {"waveformLength (bytes)", s.waveformLength, 0x0203 * 2},
        {"adsrMode", s.adsrMode, 4},
        {"adsrTable", s.adsrTable, 5},
        {"adsrLength", s.adsrLength, 0x0607},
        {"adsrSpeed", s.adsrSpeed, 8},
        {"lfoMode", s.lfoMode, 9},
        {"lfoTable", s.lfoTable, 10},
        {"lfoDepth", s.lfoDepth, 11},
        {"lfoLength", s.lfoLength, 0x0C0D},
        {"lfoDelay", s.lfoDelay, 14},
        {"lfoSpeed", s.lfoSpeed, 15},
        {"egMode", s.egMode, 16},
        {"egTable", s.egTable, 17},
        {"egLength", s.egLength, 0x1213},
        {"egDelay", s.egDelay, 20},
        {"egSpeed", s.egSpeed, 21},
        {"fxType", s.fxType, 22},
        {"fxParam", s.fxParam, 23},
        {"fxDelay", s.fxDelay, 24},
        {"modMode", s.modMode, 25},
        {"modTable", s.modTable, 26},
        {"modSpeed", s.modSpeed, 27},
        {"modDelay", s.modDelay, 28},
        {"volume", s.volume, 29},
        {"modLength", s.modLength, 0x1E1F},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.value, f.expected) << f.name;
    }

    Bytes written(kRecordSize, 0xAA);
    writeSynthRecord(s, written.data());
    EXPECT_EQ(written, bytes);
}

// The older record keeps the LFO delay and speed, the EG and the volume at
// other offsets and has no FX delay or MOD; converting what was written as
// "V.2" gives back every field it carries, with FX and MOD off.
TEST(ModuleLayoutSynthRecord, V2WrittenThenConvertedKeepsWhatTheOlderRecordHolds) {
    const SynthSettings s = readSynthRecord(countingSynthRecord().data());
    Bytes v2(kRecordSize, 0xAA);
    writeSynthRecordV2(s, v2.data());
    const Bytes expectedV2 = {0xFF, 1,  2,  3, 4,  5,  6, 7,  8,  9,  10, 11, 12, 13, 0, 14,
                              15,   16, 17, 0, 18, 19, 0, 20, 21, 29, 0,  0,  0,  0,  0, 0};
    EXPECT_EQ(v2, expectedV2);

    convertSynthRecordV2ToV3(v2.data());
    const Bytes expectedV3 = {0xFF, 1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                              16,   17, 18, 19, 20, 21, 0, 1, 0, 0, 0,  1,  0,  29, 0,  0};
    EXPECT_EQ(v2, expectedV3);
}

TEST(ModuleLayoutRecords, HeaderSampleStepAndRowBytes) {
    // Header: name padded with zeros, tag, table count, step count.
    ModuleHeader h{};
    std::memcpy(h.name, "NAME", 4);
    std::memcpy(h.tag, "V.2", 3);
    h.tableCount = 22;
    h.stepCount = 0x0152;
    Bytes header(kHeaderSize, 0xAA);
    writeModuleHeader(h, header.data());
    Bytes expectedHeader(kHeaderSize, 0);
    std::memcpy(expectedHeader.data(), "NAME", 4);
    const std::uint8_t tail[] = {'V', '.', '2', 22, 0x01, 0x52};
    std::memcpy(&expectedHeader[26], tail, sizeof tail);
    EXPECT_EQ(header, expectedHeader);
    const ModuleHeader back = readModuleHeader(header.data());
    EXPECT_EQ(back.tableCount, 22);
    EXPECT_EQ(back.stepCount, 0x0152);

    // Sample record: the numbers as stored, a length word past 0x7FFF too.
    Bytes sample(kRecordSize, 0);
    std::memcpy(sample.data(), "kick", 4);
    const std::uint8_t numbers[] = {0x80, 0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x40};
    std::memcpy(&sample[24], numbers, sizeof numbers);
    const SampleRecord rec = readSampleRecord(sample.data());
    EXPECT_EQ(std::string(rec.name, 4), "kick");
    EXPECT_EQ(rec.lengthWords, 0x8001);
    EXPECT_EQ(rec.loopStart, 0x0102);
    EXPECT_EQ(rec.loopLengthWords, 0x0304);
    EXPECT_EQ(rec.volume, 64);
    Bytes rewritten(kRecordSize, 0xAA);
    writeSampleRecord(rec, rewritten.data());
    EXPECT_EQ(rewritten, sample);

    // Step entry: pattern word, then the signed sound and note transposes.
    std::uint8_t entry[kStepEntrySize] = {};
    writeStepTableEntry({0x1234, -3, 127}, entry);
    const std::uint8_t expectedEntry[] = {0x12, 0x34, 0xFD, 0x7F};
    EXPECT_EQ(0, std::memcmp(entry, expectedEntry, sizeof entry));
    const StepTableEntry e = readStepTableEntry(entry);
    EXPECT_EQ(e.pattern, 0x1234);
    EXPECT_EQ(e.soundTranspose, -3);
    EXPECT_EQ(e.noteTranspose, 127);

    // Row: signed note, instrument in the high nibble, effect in the low one.
    std::uint8_t row[kRowSize] = {};
    writePatternRow({-30, 15, 10, 0xAB}, row);
    const std::uint8_t expectedRow[] = {0xE2, 0xFA, 0xAB};
    EXPECT_EQ(0, std::memcmp(row, expectedRow, sizeof row));
    const PatternRow r = readPatternRow(row);
    EXPECT_EQ(r.note, -30);
    EXPECT_EQ(r.instrument, 15);
    EXPECT_EQ(r.effect, 10);
    EXPECT_EQ(r.param, 0xAB);
}

// The game's module: 82 steps, 78 patterns, 22 synth tables.
TEST(ModuleLayoutSections, OffsetsFollowTheCounts) {
    const ModuleSections at = moduleSections(82, 78, 22);
    EXPECT_EQ(at.steps, 512u);
    EXPECT_EQ(at.patterns, 512u + 82 * 16);
    EXPECT_EQ(at.tables, 512u + 82 * 16 + 78 * 48);
    EXPECT_EQ(at.samples, 512u + 82 * 16 + 78 * 48 + 22 * 64);
    EXPECT_EQ(instrumentRecordOffset(0), 32u);
    EXPECT_EQ(instrumentRecordOffset(14), 480u);
    EXPECT_EQ(stepEntryOffset(2, 3), 2u * 16 + 3 * 4);
    EXPECT_EQ(patternRowOffset(1, 0), 0u);
    EXPECT_EQ(patternRowOffset(3, 15), 2u * 48 + 15 * 3);
}

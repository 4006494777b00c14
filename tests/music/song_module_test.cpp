/*
 * Loads small module images built by ModuleBuilder and checks what SongModule::load() does to
 * them: where each section starts, the signed-to-unsigned flip of table and sample bytes, the
 * conversion of older synth records and tags, and the refusal of images that end early or carry an
 * unknown tag. A refused load leaves the image untouched and loaded at 0, and a second load of the
 * same image changes nothing. The query tests then read instruments, step entries, pattern cells
 * and table bytes, and check that numbers out of range give null, rests or the centre level.
 */
#include "music/song_module.h"

#include "module_builder.h"

#include <gtest/gtest.h>

using namespace testsong;

namespace {

// Two sample instruments around a synth and an empty sample, one table and
// one pattern: enough to see every section of the layout.
ModuleBuilder smallSong() {
    ModuleBuilder b;
    Table t{};
    for (int i = 0; i < kSynthTableSize; ++i) {
        // Stored as i * 4 - 128, so after loading byte i is i * 4: 0 at 0, 128 at 32, 252 at 63.
        t[i] = std::int8_t(i * 4 - 128);
    }
    b.tables.push_back(t);
    // Instrument 1 spans the signed range; loading adds 128, giving 0, 127, 128 and 255.
    b.sample(1, {-128, -1, 0, 127});
    b.sample(2, {});
    // Instrument 3 is a synth on table 0.
    b.synth(3, plainSynth(0));
    // Instrument 4: loop start 100, loop length 100 words, volume 48; the loader keeps these
    // numbers even though the loop runs past the six bytes.
    b.sample(4, {10, 20, 30, 40, 50, 60}, 100, 100, 48);
    Pattern p{};
    p[0] = Row{1, 1, 0, 0};
    b.patterns.push_back(p);
    b.addStep(1);
    return b;
}

std::size_t offsetOf(const SongModule& song, const std::uint8_t* p) {
    // Byte offset of a pointer into the loaded image.
    return std::size_t(p - song.image);
}

} // namespace

TEST(SongModuleLoad, LaysOutSectionsAndFlipsSignedBytes) {
    std::vector<std::uint8_t> image = smallSong().build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    EXPECT_STREQ(song.name, "TEST SONG");
    EXPECT_EQ(song.stepCount, 1);
    EXPECT_EQ(song.synthTableCount, 1);
    EXPECT_EQ(song.patternCount(), 1);
    // Steps start after the 32-byte header and 15 records of 32 bytes; one step is 16 bytes, one
    // pattern 48 and one table 64.
    EXPECT_EQ(offsetOf(song, song.stepTable), 512u);
    EXPECT_EQ(offsetOf(song, song.patterns), 512u + 16);
    EXPECT_EQ(offsetOf(song, song.synthTables), 512u + 16 + 48);
    EXPECT_EQ(offsetOf(song, song.samples), 512u + 16 + 48 + 64);

    // Signed stored bytes become unsigned around 128.
    EXPECT_EQ(song.synthTables[0], 0);
    EXPECT_EQ(song.synthTables[32], 128);
    EXPECT_EQ(song.synthTables[63], 252);
    const std::uint8_t expected[] = {0, 127, 128, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(song.samples, song.samples + 4),
              std::vector<std::uint8_t>(expected, expected + 4));
}

TEST(SongModuleLoad, SamplePointersSkipEmptyAndSynthInstruments) {
    std::vector<std::uint8_t> image = smallSong().build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    EXPECT_EQ(song.instrument(1)->data, song.samples);
    EXPECT_EQ(song.instrument(1)->length, 4);
    // The empty sample takes no bytes; the synth takes none either, so
    // instrument 4 starts right after instrument 1.
    EXPECT_EQ(song.instrument(2)->data, song.samples + 4);
    EXPECT_EQ(song.instrument(2)->length, 0);
    EXPECT_TRUE(song.instrument(3)->isSynth);
    EXPECT_EQ(song.instrument(4)->data, song.samples + 4);
    // 10 + 128 = 138.
    EXPECT_EQ(song.instrument(4)->data[0], 138);
    // Loop start is kept in bytes as stored; loop length is doubled.
    EXPECT_EQ(song.instrument(4)->loopStart, 100);
    EXPECT_EQ(song.instrument(4)->loopLength, 200);
    EXPECT_EQ(song.instrument(4)->volume, 48);
    // The synth's waveform is table 0, the start of the table area.
    EXPECT_EQ(song.instrument(3)->waveform, song.synthTables);
}

TEST(SongModuleLoad, SecondLoadChangesNothing) {
    ModuleBuilder b = smallSong();
    b.tag = "V.2";
    // records[2] is instrument 3, the synth; V.2 byte 14 is dropped by the conversion, so the
    // first load changes this record.
    b.records[2][14] = 7; // something for the conversion to move
    std::vector<std::uint8_t> image = b.build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    // Copy taken after the first load, when the tag already reads V.3 and the bytes are flipped.
    const std::vector<std::uint8_t> afterFirst = image;
    ASSERT_EQ(song.load(), kLoadOk);
    // A second conversion or flip would show here as a changed byte.
    EXPECT_EQ(image, afterFirst);
    EXPECT_EQ(song.instrument(4)->data, song.samples + 4);
}

TEST(SongModuleLoad, ConvertsOlderSynthRecords) {
    ModuleBuilder b = smallSong();
    b.tag = "V.2";
    Record old{};
    old[0] = 0xFF;
    // Byte i of the V.2 record holds i, so each converted byte names the V.2 offset it came from.
    for (int i = 1; i < kRecordSize; ++i) {
        old[i] = std::uint8_t(i);
    }
    b.records[2] = old;
    const Record sampleRecord = b.records[0];
    std::vector<std::uint8_t> image = b.build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);

    // The header's tag is rewritten to V.3 in place.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[26]), 3), "V.3");
    const std::uint8_t* r = &image[kHeaderSize + 2 * kRecordSize];
    // V.3 bytes 14 to 21 take V.2 bytes 15, 16, 17, 18, 20, 21, 23 and 24, dropping 14, 19 and 22;
    // bytes 22 to 28 get the fixed FX and MOD values 0, 1, 0, 0, 0, 1, 0, and the volume at 29
    // comes from V.2 byte 25.
    const std::uint8_t expected[32] = {0xFF, 1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 15, 16,
                                       17,   18, 20, 21, 23, 24, 0, 1, 0, 0, 0,  1,  0,  25, 0,  0};
    for (int i = 0; i < kRecordSize; ++i) {
        EXPECT_EQ(r[i], expected[i]) << "record byte " << i;
    }
    // Sample records are left alone.
    EXPECT_EQ(0, std::memcmp(&image[kHeaderSize], sampleRecord.data(), kRecordSize));

    const SynthSettings& s = song.instrument(3)->synth;
    // Bytes 2 and 3 form a word count, doubled into bytes: (2 × 256 + 3) × 2 = 1030.
    EXPECT_EQ(s.waveformLength, (2 * 256 + 3) * 2);
    EXPECT_EQ(s.lfoDelay, 15);
    EXPECT_EQ(s.egLength, 20 * 256 + 21);
    EXPECT_EQ(s.fxType, 0);
    EXPECT_EQ(s.fxParam, 1);
    EXPECT_EQ(s.modMode, 0);
    EXPECT_EQ(s.modSpeed, 1);
    EXPECT_EQ(s.volume, 25);
}

TEST(SongModuleLoad, Tags) {
    struct Case {
        const char* tag;
        int result;
        const char* tagAfter;
        std::uint16_t tables;
    };
    const Case cases[] = {
        {"V.3", kLoadOk, "V.3", 1},
        {"V.2", kLoadOk, "V.3", 1},
        // The old 4-byte tag overwrites byte 29: no synth tables, whatever it held.
        {"QXRV", kLoadOk, "V.3", 0},
        {"V.4", kLoadNotV3, "V.4", 0},
        {"v.3", kLoadNotV3, "v.3", 0},
    };
    for (const Case& c : cases) {
        ModuleBuilder b;
        b.tag = c.tag;
        b.tables.resize(1);
        b.addStep(1);
        std::vector<std::uint8_t> image = b.build();
        if (std::string(c.tag) == "QXRV") {
            // With a table count of 0 the samples follow the patterns directly, so the 64 table
            // bytes are taken out.
            image.resize(image.size() - kSynthTableSize); // no tables follow the patterns
        }
        const std::vector<std::uint8_t> before = image;
        SongModule song(image.data(), image.size());
        EXPECT_EQ(song.load(), c.result) << c.tag;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[26]), 3), c.tagAfter) << c.tag;
        EXPECT_EQ(song.synthTableCount, c.tables) << c.tag;
        // A refused tag leaves the bytes, the step-table pointer and the loaded flag as they were.
        if (c.result != kLoadOk) {
            EXPECT_EQ(image, before) << c.tag;
            EXPECT_EQ(song.stepTable, nullptr) << c.tag;
            EXPECT_EQ(song.loaded, 0) << c.tag;
        }
    }
}

TEST(SongModuleLoad, RefusesSectionsPastTheEnd) {
    const std::vector<std::uint8_t> full = smallSong().build();
    // Section starts of smallSong(): one step, one pattern, one table.
    const std::size_t steps = 512, patterns = 512 + 16, tables = patterns + 48,
                      samples = tables + 64;
    struct Case {
        std::size_t size;
        int result;
    };
    // Each size up to one byte short of a section's end fails on that section; the header with its
    // 15 records runs to 512.
    const Case cases[] = {
        {0, kLoadShortHeader},
        {31, kLoadShortHeader},
        {steps - 1, kLoadShortHeader},
        {steps, kLoadShortSteps},
        {patterns - 1, kLoadShortSteps},
        {patterns, kLoadShortPatterns},
        {tables - 1, kLoadShortPatterns},
        {tables, kLoadShortTables},
        {samples - 1, kLoadShortTables},
        {samples, kLoadShortSamples},
        {full.size() - 1, kLoadShortSamples},
        {full.size(), kLoadOk},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image(full.begin(), full.begin() + std::ptrdiff_t(c.size));
        const std::vector<std::uint8_t> before = image;
        SongModule song(image.data(), image.size());
        EXPECT_EQ(song.load(), c.result) << "size " << c.size;
        if (c.result != kLoadOk) {
            // A short image is refused before any byte is flipped or converted.
            EXPECT_EQ(image, before) << "size " << c.size;
            EXPECT_EQ(song.loaded, 0);
        }
    }
}

TEST(SongModuleLoad, PatternCountComesFromTheLargestUnsignedNumber) {
    ModuleBuilder b;
    // Voices 0 to 3 name patterns 2, 0, 1 and 0; the largest, 2, is the pattern count.
    b.steps.push_back(Step{StepEntry{2}, StepEntry{0}, StepEntry{1}, StepEntry{0}});
    std::vector<std::uint8_t> image = b.build();
    // Patterns 1..2 are there; a number of 0x8000 claims far more than the image.
    SongModule song(image.data(), image.size());
    EXPECT_EQ(song.load(), kLoadOk);
    EXPECT_EQ(song.patternCount(), 2);
    // Offset 12 of the step row is the high byte of voice 3's pattern word, making it 0x8000; read
    // unsigned, that is 32768 patterns.
    image[512 + 12] = 0x80;
    SongModule big(image.data(), image.size());
    EXPECT_EQ(big.load(), kLoadShortPatterns);
}

TEST(SongModuleQueries, RangeAndKind) {
    std::vector<std::uint8_t> image = smallSong().build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);

    // Instrument numbers run from 1 to 15; 0, -1 and 16 give null.
    for (std::int16_t n : {std::int16_t(-1), std::int16_t(0), std::int16_t(16)}) {
        EXPECT_EQ(song.instrument(n), nullptr) << n;
    }
    const Instrument* sample = song.instrument(4);
    ASSERT_NE(sample, nullptr);
    EXPECT_FALSE(sample->isSynth);
    EXPECT_EQ(sample->data, song.samples + 4);
    EXPECT_EQ(sample->length, 6);
    EXPECT_EQ(sample->loopStart, 100);
    EXPECT_EQ(sample->loopLength, 200);
    EXPECT_EQ(sample->volume, 48);

    const Instrument* synth = song.instrument(3);
    ASSERT_NE(synth, nullptr);
    EXPECT_TRUE(synth->isSynth);
    EXPECT_EQ(synth->waveform, song.synthTables);
    // plainSynth(0) as loaded: a 64-byte waveform on table 0, FX type 0 with parameter 1.
    EXPECT_EQ(synth->synth.waveformLength, 64);
    EXPECT_EQ(synth->synth.fxType, 0);
    EXPECT_EQ(synth->synth.waveformTable, 0);
    EXPECT_EQ(synth->synth.fxParam, 1);
}

TEST(SongModuleQueries, StepTableAndPatternCells) {
    ModuleBuilder b = smallSong();
    // Step 0's entry for voice 2: pattern 1, sound transpose -3, note transpose 5.
    b.steps[0][2] = StepEntry{1, -3, 5};
    std::vector<std::uint8_t> image = b.build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    // patternAt takes the step first, then the voice.
    EXPECT_EQ(song.patternAt(0, 0), 1);
    EXPECT_EQ(song.patternAt(0, 1), 0);
    EXPECT_EQ(song.soundTransposeAt(0, 2), -3);
    EXPECT_EQ(song.noteTransposeAt(0, 2), 5);
    // Outside the table: no pattern.
    EXPECT_EQ(song.patternAt(1, 0), 0);
    EXPECT_EQ(song.patternAt(0, 4), 0);

    std::uint8_t cell[3];
    song.patternCell(1, 0, cell);
    EXPECT_EQ(cell[0], 1);
    // Instrument 1 in the high nibble and effect 0 in the low one give 0x10.
    EXPECT_EQ(cell[1], 0x10);
    // Pattern 0, a pattern past the last one and a row past 15 read as rests.
    for (std::uint16_t pattern : {0, 2, 0xFFFF}) {
        song.patternCell(pattern, 0, cell);
        EXPECT_EQ(cell[0] | cell[1] | cell[2], 0) << pattern;
    }
    song.patternCell(1, 16, cell);
    EXPECT_EQ(cell[0] | cell[1] | cell[2], 0);
}

TEST(SongModuleQueries, SynthTableReadsStayInTheTableArea) {
    ModuleBuilder b = smallSong();
    b.tables.push_back(Table{});
    // Stored 5 loads as 133.
    b.tables[1][0] = 5;
    b.synth(5, plainSynth(2)); // table 2 does not exist
    std::vector<std::uint8_t> image = b.build();
    SongModule song(image.data(), image.size());
    ASSERT_EQ(song.load(), kLoadOk);
    // A position beyond 63 reads on into the next table...
    EXPECT_EQ(song.tableByte(0, 64), 133);
    EXPECT_EQ(song.tableByte(1, 0), 133);
    // ...and past the last table reads the centre level.
    EXPECT_EQ(song.tableByte(1, 64), 128);
    EXPECT_EQ(song.tableByte(255, 65535), 128);
    // A waveform table number past the tables has no waveform.
    EXPECT_EQ(song.instrument(5)->waveform, nullptr);
}

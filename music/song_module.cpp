#include "music/song_module.h"

#include <cstring>

namespace {

// Stored table and sample bytes are signed; the replayer works with unsigned
// bytes centred on 128. Adding 128 modulo 256 is the same as inverting bit 7.
void flipSign(std::uint8_t* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        p[i] ^= 0x80;
    }
}

// Sample lengths are stored in words; the byte count is kept in 16 bits, as
// the instrument holds it, so the sample area is laid out with the same
// numbers the mixer later plays.
std::uint16_t wordsToBytes(std::uint16_t words) {
    return std::uint16_t(words * 2);
}

std::uint16_t sampleBytes(const std::uint8_t* record) {
    return wordsToBytes(readSampleRecord(record).lengthWords);
}

void parseSample(Instrument& ins, const std::uint8_t* r, std::uint8_t* data) {
    const SampleRecord record = readSampleRecord(r);
    ins.isSynth = 0;
    std::memcpy(ins.name, record.name, sizeof ins.name);
    ins.length = wordsToBytes(record.lengthWords);
    ins.loopStart = record.loopStart;
    ins.loopLength = wordsToBytes(record.loopLengthWords);
    ins.volume = record.volume;
    ins.data = data;
    ins.synth = {};
    ins.waveform = nullptr;
}

void parseSynth(Instrument& ins, const std::uint8_t* r, std::uint8_t* synthTables,
                std::uint16_t tableCount) {
    ins.isSynth = 1;
    ins.synth = readSynthRecord(r);
    // A waveform table number past the synth tables would point outside
    // them (possibly outside the image): such an instrument has no waveform
    // and its channel stays silent.
    const std::uint8_t table = ins.synth.waveformTable;
    ins.waveform = table < tableCount ? synthTables + table * kSynthTableSize : nullptr;
    std::memset(ins.name, 0, sizeof ins.name);
    ins.length = ins.loopStart = ins.loopLength = ins.volume = 0;
    ins.data = nullptr;
}

} // namespace

const char* loadResultText(int result) {
    switch (result) {
    case kLoadOk:
        return "loaded";
    case kLoadNotV3:
        return "not a V.3 module";
    case kLoadShortHeader:
        return "too short for the header and instrument records";
    case kLoadShortSteps:
        return "step table runs past the end of the module";
    case kLoadShortPatterns:
        return "patterns run past the end of the module";
    case kLoadShortTables:
        return "synth tables run past the end of the module";
    case kLoadShortSamples:
        return "sample data runs past the end of the module";
    default:
        return "unknown load result";
    }
}

SongModule::SongModule(std::uint8_t* image, std::size_t size) : image(image), size_(size) {}

int SongModule::load() {
    if (image == nullptr || size_ < std::size_t(kStepTableOffset)) {
        return kLoadShortHeader;
    }
    std::uint8_t* tag = image + kTagOffset;
    const bool retag = std::memcmp(tag, kOldTag, kOldTagSize) == 0;
    const bool convert = !retag && std::memcmp(tag, kTagV2, kTagSize) == 0;
    const ModuleHeader header = readModuleHeader(image);
    std::memcpy(name, header.name, kNameSize);
    name[kNameSize] = 0;
    if (!retag && !convert && std::memcmp(tag, kTagV3, kTagSize) != 0) {
        return kLoadNotV3;
    }

    // Everything the header declares is checked before the image is touched,
    // so a refused module is left exactly as it came. The retag turns the
    // table count into 0, hence no synth tables for an old-tagged module.
    const std::uint16_t tables = retag ? 0 : header.tableCount;
    const std::uint16_t steps = header.stepCount;
    if (moduleSections(steps, 0, 0).patterns > size_) {
        return kLoadShortSteps;
    }
    std::uint16_t patternCount = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t voice = 0; voice < kStepVoices; ++voice) {
            const std::uint8_t* entry = image + kStepTableOffset + stepEntryOffset(step, voice);
            const std::uint16_t p = readStepTableEntry(entry).pattern;
            if (p > patternCount) {
                patternCount = p;
            }
        }
    }
    const ModuleSections at = moduleSections(steps, patternCount, tables);
    if (at.tables > size_) {
        return kLoadShortPatterns;
    }
    if (at.samples > size_) {
        return kLoadShortTables;
    }
    std::size_t sampleTotal = 0;
    for (int i = 0; i < kInstrumentCount; ++i) {
        const std::uint8_t* r = image + instrumentRecordOffset(i);
        if (!isSynthRecord(r)) {
            sampleTotal += sampleBytes(r);
        }
    }
    if (sampleTotal > size_ - at.samples) {
        return kLoadShortSamples;
    }

    if (retag) {
        std::memcpy(tag, kTagV3, kTagSize);
        image[kTableCountOffset] = 0;
    }
    if (convert) {
        std::memcpy(tag, kTagV3, kTagSize);
        for (int i = 0; i < kInstrumentCount; ++i) {
            std::uint8_t* r = image + instrumentRecordOffset(i);
            if (isSynthRecord(r)) {
                convertSynthRecordV2ToV3(r);
            }
        }
    }

    synthTableCount = tables;
    stepCount = steps;
    stepTable = image + at.steps;
    patterns = image + at.patterns;
    synthTables = image + at.tables;
    samples = image + at.samples;
    patternCount_ = patternCount;
    tableAreaSize_ = std::uint32_t(tables) * kSynthTableSize;

    if (tables > 0 && !loaded) {
        flipSign(synthTables, tableAreaSize_);
    }
    std::uint8_t* running = samples;
    for (int i = 0; i < kInstrumentCount; ++i) {
        const std::uint8_t* r = image + instrumentRecordOffset(i);
        if (isSynthRecord(r)) {
            parseSynth(instruments_[i], r, synthTables, tables);
            continue;
        }
        parseSample(instruments_[i], r, running);
        if (!loaded) {
            flipSign(running, instruments_[i].length);
        }
        running += instruments_[i].length;
    }
    loaded = 1;
    return kLoadOk;
}

std::uint16_t SongModule::patternAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= kStepVoices) {
        return 0;
    }
    return readStepTableEntry(stepTable + stepEntryOffset(step, voice)).pattern;
}

std::int8_t SongModule::soundTransposeAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= kStepVoices) {
        return 0;
    }
    return readStepTableEntry(stepTable + stepEntryOffset(step, voice)).soundTranspose;
}

std::int8_t SongModule::noteTransposeAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= kStepVoices) {
        return 0;
    }
    return readStepTableEntry(stepTable + stepEntryOffset(step, voice)).noteTranspose;
}

void SongModule::patternCell(std::uint16_t pattern, int row, std::uint8_t cell[kRowSize]) const {
    // Patterns are numbered from 1. Number 0 (and anything past the last
    // pattern, or a row outside 0..15) reads as an empty row: a rest.
    if (pattern == 0 || pattern > patternCount_ || row < 0 || row >= kPatternRows) {
        std::memset(cell, 0, kRowSize);
        return;
    }
    std::memcpy(cell, patterns + patternRowOffset(pattern, std::size_t(row)), kRowSize);
}

std::size_t SongModule::bytesFrom(const std::uint8_t* p) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(image);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    if (image == nullptr || at < begin || at - begin > size_) {
        return 0;
    }
    return size_ - (at - begin);
}

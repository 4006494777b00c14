#include "music/song_module.h"

#include <cstring>

namespace {

std::uint16_t be16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

// Stored table and sample bytes are signed; the replayer works with unsigned
// bytes centred on 128. Adding 128 modulo 256 is the same as inverting bit 7.
void flipSign(std::uint8_t* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        p[i] ^= 0x80;
}

bool isSynthRecord(const std::uint8_t* record) {
    return record[0] == 0xFF;
}

// Sample lengths are stored in words; the byte count is kept in 16 bits, as
// the instrument holds it, so the sample area is laid out with the same
// numbers the mixer later plays.
std::uint16_t sampleBytes(const std::uint8_t* record) {
    return std::uint16_t(be16(record + 24) * 2);
}

// The older synth record keeps fewer settings after byte 13: it has no FX
// delay and no MOD modulator. Rewrite bytes 14..31 into the current layout,
// with FX and MOD switched off.
void convertV2Record(std::uint8_t* r) {
    std::uint8_t old[32];
    std::memcpy(old, r, sizeof old);
    const std::uint8_t rewritten[18] = {old[15], old[16], old[17], old[18], old[20], old[21],
                                        old[23], old[24], 0,       1,       0,       0,
                                        0,       1,       0,       old[25], 0,       0};
    std::memcpy(r + 14, rewritten, sizeof rewritten);
}

void parseSample(Instrument& ins, const std::uint8_t* r, std::uint8_t* data) {
    ins.isSynth = 0;
    std::memcpy(ins.name, r, sizeof ins.name);
    ins.length = sampleBytes(r);
    ins.loopStart = be16(r + 26);
    ins.loopLength = std::uint16_t(be16(r + 28) * 2);
    ins.volume = be16(r + 30);
    ins.data = data;
    ins.synth = {};
    ins.waveform = nullptr;
}

void parseSynth(Instrument& ins, const std::uint8_t* r, std::uint8_t* synthTables,
                std::uint16_t tableCount) {
    ins.isSynth = 1;
    SynthSettings& s = ins.synth;
    s.marker = r[0];
    s.waveformTable = r[1];
    s.waveformLength = std::uint16_t(be16(r + 2) * 2);
    s.adsrMode = r[4];
    s.adsrTable = r[5];
    s.adsrLength = be16(r + 6);
    s.adsrSpeed = r[8];
    s.lfoMode = r[9];
    s.lfoTable = r[10];
    s.lfoDepth = r[11];
    s.lfoLength = be16(r + 12);
    s.lfoDelay = r[14];
    s.lfoSpeed = r[15];
    s.egMode = r[16];
    s.egTable = r[17];
    s.egLength = be16(r + 18);
    s.egDelay = r[20];
    s.egSpeed = r[21];
    s.fxType = r[22];
    s.fxParam = r[23];
    s.fxDelay = r[24];
    s.modMode = r[25];
    s.modTable = r[26];
    s.modSpeed = r[27];
    s.modDelay = r[28];
    s.volume = r[29];
    s.modLength = be16(r + 30);
    // A waveform table number past the synth tables would point outside
    // them (possibly outside the image): such an instrument has no waveform
    // and its channel stays silent.
    ins.waveform = r[1] < tableCount ? synthTables + r[1] * kSynthTableSize : nullptr;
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
    if (image == nullptr || size_ < std::size_t(kStepTableOffset))
        return kLoadShortHeader;
    std::uint8_t* tag = image + 26;
    const bool retag = std::memcmp(tag, "QXRV", 4) == 0;
    const bool convert = !retag && std::memcmp(tag, "V.2", 3) == 0;
    std::memcpy(name, image, 26);
    name[26] = 0;
    if (!retag && !convert && std::memcmp(tag, "V.3", 3) != 0)
        return kLoadNotV3;

    // Everything the header declares is checked before the image is touched,
    // so a refused module is left exactly as it came. The retag turns byte 29
    // into 0, hence no synth tables for an old-tagged module.
    const std::uint16_t tables = retag ? 0 : image[29];
    const std::uint16_t steps = be16(image + 30);
    const std::size_t patternsOffset =
        std::size_t(kStepTableOffset) + std::size_t(kStepSize) * steps;
    if (patternsOffset > size_)
        return kLoadShortSteps;
    std::uint16_t patternCount = 0;
    for (std::size_t e = 0; e < std::size_t(steps) * 4; ++e) {
        const std::uint16_t p = be16(image + kStepTableOffset + e * 4);
        if (p > patternCount)
            patternCount = p;
    }
    const std::size_t tablesOffset = patternsOffset + std::size_t(kPatternSize) * patternCount;
    if (tablesOffset > size_)
        return kLoadShortPatterns;
    const std::size_t samplesOffset = tablesOffset + std::size_t(kSynthTableSize) * tables;
    if (samplesOffset > size_)
        return kLoadShortTables;
    std::size_t sampleTotal = 0;
    for (int i = 0; i < kInstrumentCount; ++i) {
        const std::uint8_t* r = image + kHeaderSize + i * kRecordSize;
        if (!isSynthRecord(r))
            sampleTotal += sampleBytes(r);
    }
    if (sampleTotal > size_ - samplesOffset)
        return kLoadShortSamples;

    if (retag)
        std::memcpy(tag, "V.3\0", 4);
    if (convert) {
        std::memcpy(tag, "V.3", 3);
        for (int i = 0; i < kInstrumentCount; ++i) {
            std::uint8_t* r = image + kHeaderSize + i * kRecordSize;
            if (isSynthRecord(r))
                convertV2Record(r);
        }
    }

    synthTableCount = tables;
    stepCount = steps;
    stepTable = image + kStepTableOffset;
    patterns = image + patternsOffset;
    synthTables = image + tablesOffset;
    samples = image + samplesOffset;
    patternCount_ = patternCount;
    tableAreaSize_ = std::uint32_t(tables) * kSynthTableSize;

    if (tables > 0 && !loaded)
        flipSign(synthTables, tableAreaSize_);
    std::uint8_t* running = samples;
    for (int i = 0; i < kInstrumentCount; ++i) {
        const std::uint8_t* r = image + kHeaderSize + i * kRecordSize;
        if (isSynthRecord(r)) {
            parseSynth(instruments[i], r, synthTables, tables);
            continue;
        }
        parseSample(instruments[i], r, running);
        if (!loaded)
            flipSign(running, instruments[i].length);
        running += instruments[i].length;
    }
    loaded = 1;
    return kLoadOk;
}

std::uint16_t SongModule::patternAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= 4)
        return 0;
    return be16(stepTable + (step * 4 + voice) * 4);
}

std::int8_t SongModule::soundTransposeAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= 4)
        return 0;
    return std::int8_t(stepTable[(step * 4 + voice) * 4 + 2]);
}

std::int8_t SongModule::noteTransposeAt(std::uint16_t step, std::uint16_t voice) const {
    if (step >= stepCount || voice >= 4)
        return 0;
    return std::int8_t(stepTable[(step * 4 + voice) * 4 + 3]);
}

void SongModule::patternCell(std::uint16_t pattern, int row, std::uint8_t cell[3]) const {
    // Patterns are numbered from 1. Number 0 (and anything past the last
    // pattern, or a row outside 0..15) reads as an empty row: a rest.
    if (pattern == 0 || pattern > patternCount_ || row < 0 || row >= kPatternRows) {
        cell[0] = cell[1] = cell[2] = 0;
        return;
    }
    const std::uint8_t* p = patterns + (pattern - 1) * kPatternSize + row * kRowSize;
    cell[0] = p[0];
    cell[1] = p[1];
    cell[2] = p[2];
}

std::size_t SongModule::bytesFrom(const std::uint8_t* p) const {
    const auto begin = reinterpret_cast<std::uintptr_t>(image);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    if (image == nullptr || at < begin || at - begin > size_)
        return 0;
    return size_ - (at - begin);
}

const Instrument* SongModule::instrument(std::int16_t number) const {
    if (number < 1 || number > kInstrumentCount)
        return nullptr;
    return &instruments[number - 1];
}

bool SongModule::isSynthInstrument(std::int16_t number) const {
    const Instrument* ins = instrument(number);
    return ins != nullptr && ins->isSynth;
}

bool SongModule::sampleInfo(std::int16_t number, std::uint8_t** data, const char** name,
                            std::uint16_t* length, std::uint16_t* loopStart,
                            std::uint16_t* loopLength, std::uint16_t* volume) const {
    const Instrument* ins = instrument(number);
    if (ins == nullptr || ins->isSynth)
        return false;
    *data = ins->data;
    *name = ins->name;
    *length = ins->length;
    *loopStart = ins->loopStart;
    *loopLength = ins->loopLength;
    *volume = ins->volume;
    return true;
}

namespace {
const SynthSettings* synthOf(const SongModule& song, std::int16_t number) {
    const Instrument* ins = song.instrument(number);
    return ins != nullptr && ins->isSynth ? &ins->synth : nullptr;
}
} // namespace

bool SongModule::waveform(std::int16_t number, std::uint8_t** data, std::uint16_t* length) const {
    const SynthSettings* s = synthOf(*this, number);
    if (s == nullptr)
        return false;
    *data = instruments[number - 1].waveform;
    *length = s->waveformLength;
    return true;
}

bool SongModule::adsrParams(std::int16_t number, std::uint8_t* table, std::uint16_t* length,
                            std::uint8_t* speed) const {
    const SynthSettings* s = synthOf(*this, number);
    if (s == nullptr)
        return false;
    *table = s->adsrTable;
    *length = s->adsrLength;
    *speed = s->adsrSpeed;
    return true;
}

bool SongModule::lfoParams(std::int16_t number, std::uint8_t* table, std::uint16_t* length,
                           std::uint8_t* speed, std::uint8_t* depth) const {
    const SynthSettings* s = synthOf(*this, number);
    if (s == nullptr)
        return false;
    *table = s->lfoTable;
    *length = s->lfoLength;
    *speed = s->lfoSpeed;
    *depth = s->lfoDepth;
    return true;
}

bool SongModule::fxParams(std::int16_t number, std::uint8_t* waveformTable,
                          std::uint8_t* param) const {
    const SynthSettings* s = synthOf(*this, number);
    if (s == nullptr)
        return false;
    *waveformTable = s->waveformTable;
    *param = s->fxParam;
    return true;
}

bool SongModule::modulatorModes(std::int16_t number, std::uint8_t* adsr, std::uint8_t* lfo,
                                std::uint8_t* eg, std::uint8_t* fx, std::uint8_t* mod) const {
    const SynthSettings* s = synthOf(*this, number);
    if (s == nullptr)
        return false;
    *adsr = s->adsrMode;
    *lfo = s->lfoMode;
    *eg = s->egMode;
    *fx = s->fxType;
    *mod = s->modMode;
    return true;
}

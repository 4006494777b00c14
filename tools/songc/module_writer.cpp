// The module writer: one function per section of the module, called in the
// order the sections lie in the image. The sample data is generated first,
// since the instrument records hold its lengths.
#include "tools/songc/module_writer.h"

#include "base/quote.h"
#include "music/module_layout.h"
#include "tools/songc/waveforms.h"

#include <array>
#include <cstring>
#include <string_view>

namespace songc {
namespace {

// Unused patterns are each reported up to this many, then counted.
constexpr size_t kMostUnusedWarnings = 10;

// Shorthand for base::quoted, used for every name put into an error or warning.
std::string q(std::string_view text) {
    return base::quoted(text);
}

// The bytes of a table or sample: the generator layers summed, the listed
// bytes added from the first position, each rounded and clipped to a signed
// byte.
std::vector<int> renderContents(const Contents& c, int length, int line) {
    // A list longer than the span is an error at the list's own line when the parser recorded one,
    // otherwise at the definition's line; a shorter list leaves the remaining positions to the
    // generator layers alone.
    if (c.list.size() > size_t(length)) {
        throw SourceError(c.firstLine ? c.firstLine : line, std::to_string(c.list.size()) +
                                                                " bytes listed where " +
                                                                std::to_string(length) + " fit");
    }
    // All layers are summed first and the listed bytes added on top, so a layer value of 10.4 at
    // position 0 plus a listed 5 gives 15.4 before roundToByte.
    std::vector<double> sum(size_t(length), 0.0);
    for (const WaveLayer& layer : c.layers) {
        addWaveLayer(layer, sum);
    }
    for (size_t i = 0; i < c.list.size(); ++i) {
        sum[i] += c.list[i];
    }
    std::vector<int> values(sum.size());
    for (size_t i = 0; i < sum.size(); ++i) {
        // Values stay ints here; callers mask them to bytes, which keeps negatives as two's
        // complement.
        values[i] = roundToByte(sum[i]);
    }
    return values;
}

// A sample's bytes come from its contents over its length in bytes; a negative length means none
// was given.
std::vector<std::uint8_t> sampleData(const InstrumentDef& ins) {
    long length = ins.length;
    // Without a length only a plain list can size the sample; its size is rounded up to even
    // because records hold lengths in words, so 5 listed bytes give 6, the sixth coming from a sum
    // of 0.
    if (length < 0) {
        if (!ins.contents.layers.empty()) {
            throw SourceError(ins.line, "sample " + q(ins.name) +
                                            " uses a generator; give its 'length' in bytes");
        }
        // The parser stops a list at 65534 bytes, so this stays a word.
        length = long(ins.contents.list.size() + 1) / 2 * 2;
    }
    std::vector<int> values = renderContents(ins.contents, int(length), ins.line);
    std::vector<std::uint8_t> bytes(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Masking keeps the low byte of the signed value, so -1 becomes 0xFF.
        bytes[i] = std::uint8_t(values[i] & 0xFF);
    }
    return bytes;
}

// Builds one module image; write() fills the sections into out_ and moves it out, so a writer is
// meant to run once.
class ModuleWriter {
  public:
    ModuleWriter(const ResolvedSong& song, SongLayout layout)
        : resolved_(song), song_(song.song()), layout_(layout) {}

    std::vector<std::uint8_t> write(std::vector<SourceNote>& warnings) {
        // Samples are rendered first because their total size fixes the image size and the
        // instrument records need each sample's length.
        renderSamples();
        size_t sampleBytes = 0;
        for (const auto& s : samples_) {
            sampleBytes += s.size();
        }
        // The section offsets follow from the step count, the largest pattern number a step uses
        // (not the number of patterns defined) and the synth-table count.
        at_ = moduleSections(song_.steps.size(), size_t(resolved_.patternCount()),
                             size_t(resolved_.tableCount()));
        // The image starts zeroed, so anything no writer touches, such as undefined instrument
        // records or tables past the defined ones, reads as 0.
        out_.assign(at_.samples + sampleBytes, 0);
        writeHeader();
        writeInstruments();
        writeSteps();
        writePatterns(warnings);
        writeTables();
        writeSamples();
        return std::move(out_);
    }

  private:
    void renderSamples() {
        for (const InstrumentDef& ins : song_.instruments) {
            if (!ins.synth) {
                // ResolvedSong has given every instrument a slot, so slot - 1 indexes samples_;
                // synth slots keep empty vectors and add 0 sample bytes.
                samples_[size_t(ins.slot - 1)] = sampleData(ins);
            }
        }
    }

    void writeHeader() {
        ModuleHeader h{};
        // h is value-initialised, so a name shorter than the field is padded with zero bytes and
        // no terminator is copied.
        std::memcpy(h.name, song_.name.data(), song_.name.size()); // at most 26 bytes
        std::memcpy(h.tag, layout_ == SongLayout::V2 ? kTagV2 : kTagV3, kTagSize);
        h.tableCount = std::uint8_t(resolved_.tableCount());
        h.stepCount = std::uint16_t(song_.steps.size());
        writeModuleHeader(h, out_.data());
    }

    void writeInstruments() {
        for (const InstrumentDef& ins : song_.instruments) {
            // Only defined instruments are visited; the records of unused numbers keep the zeros
            // from assign().
            std::uint8_t* record = &out_[instrumentRecordOffset(ins.slot - 1)];
            if (ins.synth) {
                synthRecord(ins, record);
            } else {
                sampleRecord(ins, samples_[size_t(ins.slot - 1)].size(), record);
            }
        }
    }

    void synthRecord(const InstrumentDef& ins, std::uint8_t* record) const {
        // checkedWave runs before any field is filled, so a wave or running modulator reaching
        // past the synth tables throws before anything is written.
        const long wave = resolved_.checkedWave(ins);
        auto table = [&](const ModulatorDef& m) {
            // An absent modulator is written as table 0 and mode 0.
            return std::uint8_t(m.present ? resolved_.tableNumber(m.table) : 0);
        };
        auto mode = [](const ModulatorDef& m) { return std::uint8_t(m.present ? m.mode : 0); };
        SynthSettings s{};
        s.waveformTable = std::uint8_t(wave);
        s.waveformLength = std::uint16_t(ins.waveLength);
        s.adsrMode = mode(ins.adsr);
        s.adsrTable = table(ins.adsr);
        s.adsrLength = std::uint16_t(ins.adsr.length);
        s.adsrSpeed = std::uint8_t(ins.adsr.speed);
        s.lfoMode = mode(ins.lfo);
        s.lfoTable = table(ins.lfo);
        s.lfoDepth = std::uint8_t(ins.lfo.depth);
        s.lfoLength = std::uint16_t(ins.lfo.length);
        s.lfoDelay = std::uint8_t(ins.lfo.delay);
        s.lfoSpeed = std::uint8_t(ins.lfo.speed);
        // A MOD that is present but has mode 0 passes here, since it is off anyway.
        if (layout_ == SongLayout::V2) {
            // The older record has no FX and no MOD; loading it sets them off.
            bool fx = ins.fxType != 0;
            bool mod = ins.mod.present && ins.mod.mode != 0;
            if (fx || mod) {
                throw SourceError(fx ? ins.fxLine : ins.mod.line,
                                  "synth " + q(ins.name) + " uses " + (fx ? "FX" : "MOD") +
                                      ", which the V.2 layout cannot hold");
            }
        }
        s.egMode = mode(ins.eg);
        s.egTable = table(ins.eg);
        s.egLength = std::uint16_t(ins.eg.length);
        s.egDelay = std::uint8_t(ins.eg.delay);
        s.egSpeed = std::uint8_t(ins.eg.speed);
        s.volume = std::uint8_t(ins.volume);
        if (layout_ == SongLayout::V2) {
            writeSynthRecordV2(s, record);
            return;
        }
        // Only the V.3 record continues past this point, with the FX and MOD fields.
        s.fxType = std::uint8_t(ins.fxType);
        s.fxParam = std::uint8_t(ins.fxParam);
        s.fxDelay = std::uint8_t(ins.fxDelay);
        s.modMode = mode(ins.mod);
        s.modTable = table(ins.mod);
        s.modSpeed = std::uint8_t(ins.mod.speed);
        s.modDelay = std::uint8_t(ins.mod.delay);
        // Unlike the other modulators, an absent MOD writes length 0 rather than its stored
        // length.
        s.modLength = std::uint16_t(ins.mod.present ? ins.mod.length : 0);
        writeSynthRecord(s, record);
    }

    static void sampleRecord(const InstrumentDef& ins, size_t length, std::uint8_t* record) {
        // Without an explicit title the instrument name is cut to kSampleNameSize bytes.
        const std::string title = ins.titleSet ? ins.title : ins.name.substr(0, kSampleNameSize);
        // Byte 0xFF first would make the record read as a synth instrument.
        if (!title.empty() && std::uint8_t(title[0]) == kSynthMarker) {
            throw SourceError(ins.line, "a sample title may not start with byte 0xFF");
        }
        SampleRecord s{};
        std::memcpy(s.name, title.data(), title.size()); // at most 24 bytes
        // Lengths are stored in words by integer halving, so 6 bytes give 3 words and a loop
        // length of 7 gives 3.
        s.lengthWords = std::uint16_t(length / 2);
        s.loopStart = std::uint16_t(ins.loopStart);
        s.loopLengthWords = std::uint16_t(ins.loopLength / 2);
        s.volume = std::uint16_t(ins.volume);
        writeSampleRecord(s, record);
    }

    void writeSteps() {
        for (size_t step = 0; step < song_.steps.size(); ++step) {
            for (size_t voice = 0; voice < kStepVoices; ++voice) {
                const StepEntry& e = song_.steps[step].voices[voice];
                // Each of the kStepVoices entries of a step holds a pattern number and the two
                // transposes cast to signed bytes.
                const StepTableEntry entry{std::uint16_t(resolved_.patternNumber(e.pattern)),
                                           std::int8_t(e.soundTranspose),
                                           std::int8_t(e.noteTranspose)};
                writeStepTableEntry(entry, &out_[at_.steps + stepEntryOffset(step, voice)]);
            }
        }
    }

    // Patterns past the largest number a step uses are left out of the
    // module; those and the others no step plays are reported.
    void writePatterns(std::vector<SourceNote>& warnings) {
        // Counts both patterns that are left out and patterns that are written but never played.
        size_t unused = 0;
        int firstUncounted = 0;
        for (size_t i = 0; i < song_.patterns.size(); ++i) {
            const PatternDef& p = song_.patterns[i];
            const long number = long(i + 1);
            // With 5 patterns defined and steps using at most number 3, patterns 4 and 5 are
            // warned about and skipped, while an unplayed pattern 2 is warned about yet still
            // written.
            const bool leftOut = number > resolved_.patternCount();
            if (leftOut || !resolved_.patternUsed(number)) {
                if (++unused <= kMostUnusedWarnings) {
                    warnings.push_back({p.line, "pattern " + q(p.name) +
                                                    " is not used by any step" +
                                                    (leftOut ? " and is left out" : "")});
                } else if (firstUncounted == 0) {
                    // The summary warning points at the first pattern that was not warned about
                    // individually.
                    firstUncounted = p.line;
                }
            }
            if (leftOut) {
                continue;
            }
            for (size_t r = 0; r < kPatternRows; ++r) {
                const RowDef& row = p.rows[r];
                const PatternRow cell{std::int8_t(row.note),
                                      std::uint8_t(resolved_.rowInstrument(row)), row.effect,
                                      std::uint8_t(resolved_.rowParam(row))};
                // The offset is taken from the 1-based pattern number, not from the index i.
                writePatternRow(cell, &out_[at_.patterns + patternRowOffset(size_t(number), r)]);
            }
        }
        if (unused > kMostUnusedWarnings) {
            warnings.push_back({firstUncounted, std::to_string(unused - kMostUnusedWarnings) +
                                                    " more patterns are not used by any step"});
        }
    }

    // Tables counted by `tables` beyond the defined ones stay 0.
    void writeTables() {
        // Every definition renders exactly kSynthTableSize bytes, so the k-th definition fills
        // table k and the rest of the counted tables stay zero.
        size_t at = at_.tables;
        for (const TableDef& t : song_.tableDefs) {
            for (int v : renderContents(t.contents, kSynthTableSize, t.line)) {
                out_[at++] = std::uint8_t(v & 0xFF);
            }
        }
    }

    // Each sample instrument's bytes in instrument-number order.
    void writeSamples() {
        size_t at = at_.samples;
        // Empty vectors for synth and unused slots add nothing, so the samples lie back to back in
        // slot order, matching the lengths written into the records.
        for (const auto& s : samples_) {
            for (std::uint8_t b : s) {
                out_[at++] = b;
            }
        }
    }

    const ResolvedSong& resolved_;
    const SongDef& song_;
    SongLayout layout_;
    // Indexed by slot - 1; filled by renderSamples() before anything else.
    std::array<std::vector<std::uint8_t>, kInstrumentCount> samples_; // by instrument number
    // Stays zero until write() computes the offsets.
    ModuleSections at_{};
    std::vector<std::uint8_t> out_;
};

} // namespace

std::vector<std::uint8_t> writeModule(const ResolvedSong& song, SongLayout layout,
                                      std::vector<SourceNote>& warnings) {
    // A fresh writer for each call, since write() moves its buffer out.
    return ModuleWriter(song, layout).write(warnings);
}

} // namespace songc

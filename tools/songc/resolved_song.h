// A parsed song with its names turned into the numbers the module holds, and
// checked as the replayer will play it: every instrument has a number, every
// step's pattern exists, jumps land inside the song and transposes keep notes
// and instruments inside their ranges. The module writer asks it for numbers
// as it lays out each section.
#pragma once

#include "tools/songc/song_definition.h"

#include <string>
#include <vector>

namespace songc {

class ResolvedSong {
  public:
    // Gives instruments without a number the lowest free ones and turns each
    // step's pattern name into its number (both written into `song`), then
    // runs the checks above. Throws SourceError at the first problem.
    explicit ResolvedSong(SongDef& song);

    const SongDef& song() const { return song_; }
    // Synth tables in the module: the `tables` count or the tables defined,
    // whichever is larger.
    long tableCount() const { return tableCount_; }
    // The largest pattern number a step uses; patterns past it are left out.
    long patternCount() const { return patternCount_; }
    bool patternUsed(long number) const { return used_[size_t(number)]; }

    // A reference's number; a name is looked up (an unknown one is an error).
    long tableNumber(const Ref& r) const { return r.name.empty() ? r.number : namedTable(r); }
    long patternNumber(const Ref& r) const { return r.name.empty() ? r.number : namedPattern(r); }
    // The row's instrument number (0 for none) and effect parameter (a jump
    // label's step number); a name nobody defines is an error. Every row of
    // every pattern asks, and most name nothing, so only a name is looked up
    // out of line.
    int rowInstrument(const RowDef& row) const {
        if (!row.hasInstrument) {
            return 0;
        }
        return row.instrumentName < 0 ? row.instrument : namedInstrument(row);
    }
    int rowParam(const RowDef& row) const { return row.jumpLabel < 0 ? row.param : labelStep(row); }
    // The table number of a synth's wave, once every table the synth reads
    // (wave, running modulators, the next table for FX 'next') is checked to
    // lie inside the synth-table area.
    long checkedWave(const InstrumentDef& ins) const;

  private:
    long namedTable(const Ref& r) const;
    long namedPattern(const Ref& r) const;
    int namedInstrument(const RowDef& row) const;
    int labelStep(const RowDef& row) const;
    void assignSlots();
    void resolveRowNames();
    void resolvePatterns();
    const PatternDef* patternOf(long number) const;
    void checkSpan(long t, long bytes, int line, const std::string& what) const;
    void checkModulator(const ModulatorDef& m, const std::string& what,
                        const InstrumentDef& ins) const;
    void checkSteps() const;
    void checkPatternNotes() const;
    void checkTransposes(const PatternDef& p, const StepEntry& e, int line) const;

    SongDef& song_;
    long tableCount_ = 0;
    long patternCount_ = 0;
    std::vector<bool> used_; // by pattern number
    std::vector<int> rowNameSlots_;
};

} // namespace songc

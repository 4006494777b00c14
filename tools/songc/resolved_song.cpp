// Names to numbers, and the checks that keep the song inside what the
// replayer plays (see resolved_song.h).
#include "tools/songc/resolved_song.h"

#include "base/quote.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace songc {
namespace {

// Shorthand for base::quoted, used for the names in error messages.
std::string q(std::string_view text) {
    return base::quoted(text);
}

// Note 0 is B-2, so index = note + 35 counts from C-0: note 1 gives index 36, that is C-3; a value
// outside the range, or 0, prints as "n" followed by the number.
std::string noteName(int note) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note < kLowestNote || note > kHighestNote || note == 0) {
        return "n" + std::to_string(note);
    }
    int index = note + 35; // C-0 = 0
    // The octave is a single digit character, index / 12.
    return std::string(names[index % 12]) + char('0' + index / 12);
}

} // namespace

// The order matters: slots come before row names, which take slot numbers, and resolvePatterns
// fills used_, which checkSteps reads.
ResolvedSong::ResolvedSong(SongDef& song) : song_(song) {
    // The parser has kept every count inside what the module can hold.
    assignSlots();
    resolveRowNames();
    // A 'tables' count of 4 with 2 definitions gives 4 tables, the last two written as zeros; a
    // count of 0 with 3 definitions gives 3.
    tableCount_ = std::max<long>(song_.tables, long(song_.tableDefs.size()));
    if (song_.steps.empty()) {
        throw SourceError(1, "the song has no steps (add a 'steps' block)");
    }
    resolvePatterns();
    checkSteps();
    checkPatternNotes();
}

long ResolvedSong::checkedWave(const InstrumentDef& ins) const {
    if (!ins.waveSet) {
        throw SourceError(ins.line, "synth " + q(ins.name) + " has no 'wave'");
    }
    long wave = tableNumber(ins.wave);
    // At least 32 bytes of the wave are checked even when its length is shorter, so a waveLength
    // of 16 still needs 32 bytes inside the synth tables.
    checkSpan(wave, std::max<long>(ins.waveLength, 32), ins.line, "the wave of " + q(ins.name));
    checkModulator(ins.adsr, "the ADSR", ins);
    checkModulator(ins.lfo, "the LFO", ins);
    checkModulator(ins.eg, "the EG", ins);
    checkModulator(ins.mod, "the MOD", ins);
    // FX type 4 reads table wave + 1, so with 4 tables a wave in table 3 is rejected.
    if (ins.fxType == 4 && wave + 1 >= tableCount_) {
        throw SourceError(ins.fxLine, "FX 'next' of " + q(ins.name) + " morphs toward table " +
                                          std::to_string(wave + 1) + ", which does not exist");
    }
    return wave;
}

void ResolvedSong::assignSlots() {
    // Indexed by slot - 1. The first pass claims every explicit number so that the automatic
    // numbers given next avoid them.
    std::array<const InstrumentDef*, kInstrumentCount> taken{};
    for (const InstrumentDef& ins : song_.instruments) {
        if (ins.slot) {
            if (taken[ins.slot - 1]) {
                throw SourceError(ins.line, "instrument number " + std::to_string(ins.slot) +
                                                " is already taken by " +
                                                q(taken[ins.slot - 1]->name));
            }
            taken[ins.slot - 1] = &ins;
        }
    }
    // At most 15 instruments are defined, so a free number is always left.
    for (InstrumentDef& ins : song_.instruments) {
        if (!ins.slot) {
            int free = 0;
            // The lowest free number is taken, so with explicit numbers 1 and 3 the first
            // unnumbered instruments get 2, then 4.
            while (taken[free]) {
                ++free;
            }
            ins.slot = free + 1;
            taken[free] = &ins;
        }
    }
}

long ResolvedSong::namedTable(const Ref& r) const {
    const auto it = song_.tableByName.find(r.name);
    if (it == song_.tableByName.end()) {
        throw SourceError(r.line, "unknown table " + q(r.name));
    }
    // tableByName already holds table numbers, whereas namedPattern adds 1 to a stored index.
    return long(it->second);
}

// A table read of `bytes` positions from table t must stay inside the
// synth-table area: past it lie the sample data and the end of the image.
void ResolvedSong::checkSpan(long t, long bytes, int line, const std::string& what) const {
    if (t >= tableCount_) {
        throw SourceError(line, what + " uses table " + std::to_string(t) + " but there are " +
                                    std::to_string(tableCount_) + " synth tables");
    }
    // A read may run across the following tables but not past the last one: with 3 tables, table 2
    // gives at most kSynthTableSize bytes, while table 1 gives twice that.
    if (t * kSynthTableSize + bytes > tableCount_ * kSynthTableSize) {
        throw SourceError(line, what + " reads " + std::to_string(bytes) + " bytes from table " +
                                    std::to_string(t) + ", past the last synth table");
    }
}

void ResolvedSong::checkModulator(const ModulatorDef& m, const std::string& what,
                                  const InstrumentDef& ins) const {
    // Absent or stopped modulators are not checked, and the writer gives them mode 0.
    if (!m.present || m.mode == 0) {
        return;
    }
    std::string name = what + " of " + q(ins.name);
    if (m.length == 0) {
        throw SourceError(m.line, name + " has length 0; a running modulator needs 1 or more");
    }
    checkSpan(tableNumber(m.table), m.length, m.line, name);
}

long ResolvedSong::namedPattern(const Ref& r) const {
    const auto it = song_.patternByName.find(r.name);
    if (it == song_.patternByName.end()) {
        throw SourceError(r.line, "unknown pattern " + q(r.name));
    }
    return long(it->second + 1);
}

const PatternDef* ResolvedSong::patternOf(long number) const {
    // Null for 0, negative or past the last defined pattern.
    return number >= 1 && number <= long(song_.patterns.size()) ? &song_.patterns[number - 1]
                                                                : nullptr;
}

// Turns every step's pattern name into its number, once, and notes
// which patterns the steps use.
void ResolvedSong::resolvePatterns() {
    // One entry more than there are patterns, so the pattern number indexes used_ directly and
    // entry 0 stays unused.
    used_.assign(song_.patterns.size() + 1, false);
    for (StepDef& s : song_.steps) {
        for (StepEntry& e : s.voices) {
            long n = patternNumber(e.pattern);
            if (!patternOf(n)) {
                throw SourceError(s.line, "there is no pattern " + std::to_string(n) +
                                              " (patterns are numbered 1.." +
                                              std::to_string(song_.patterns.size()) + ")");
            }
            // The number is stored and the name cleared, so later patternNumber calls on this
            // entry skip the lookup.
            e.pattern.name.clear();
            e.pattern.number = n;
            used_[size_t(n)] = true;
            patternCount_ = std::max(patternCount_, n);
        }
    }
}

// The instrument number of each name in rowNames, 0 for none.
void ResolvedSong::resolveRowNames() {
    rowNameSlots_.assign(song_.rowNames.size(), 0);
    for (const InstrumentDef& ins : song_.instruments) {
        for (size_t i = 0; i < song_.rowNames.size(); ++i) {
            if (song_.rowNames[i] == ins.name) {
                // If two instruments share a name, the slot of the later one is kept.
                rowNameSlots_[i] = ins.slot;
            }
        }
    }
}

int ResolvedSong::namedInstrument(const RowDef& row) const {
    // instrumentName is an index into rowNames, whose slot resolveRowNames has filled; 0 there
    // means no instrument had that name.
    const int slot = rowNameSlots_[size_t(row.instrumentName)];
    if (slot == 0) {
        throw SourceError(row.line,
                          "unknown instrument " + q(song_.rowNames[size_t(row.instrumentName)]));
    }
    return slot;
}

int ResolvedSong::labelStep(const RowDef& row) const {
    const std::string& label = song_.rowNames[size_t(row.jumpLabel)];
    auto it = song_.labels.find(label);
    if (it == song_.labels.end()) {
        throw SourceError(row.line, "unknown step label " + q(label));
    }
    // A label past step 255 is rejected because a jump reaches steps 0..255 only.
    if (it->second.first > 255) {
        throw SourceError(row.line, "label " + q(label) + " is step " +
                                        std::to_string(it->second.first) +
                                        "; a jump reaches steps 0..255 only");
    }
    return it->second.first;
}

// Jumps must land inside the song: the player's wrap test only catches
// a step equal to the step count. Patterns no step plays are not checked.
void ResolvedSong::checkSteps() const {
    for (size_t number = 1; number < used_.size(); ++number) {
        if (!used_[number]) {
            continue;
        }
        for (const RowDef& row : song_.patterns[number - 1].rows) {
            // Effect 7 is the jump; its target must be below the step count, so a song of 10 steps
            // rejects a jump to step 10.
            if (row.effect == 7 && rowParam(row) >= long(song_.steps.size())) {
                throw SourceError(row.line, "jump to step " + std::to_string(rowParam(row)) +
                                                ", but the song has " +
                                                std::to_string(song_.steps.size()) + " steps");
            }
        }
    }
}

// Transposes must keep notes inside the period table and instruments
// inside 1..15; the checks honour the masks of effect 10. Each pattern is
// checked once per pair of transposes the steps give it.
void ResolvedSong::checkPatternNotes() const {
    // Keys are (pattern number, note transpose, sound transpose); a step entry whose transposes
    // are both 0 changes nothing and is skipped.
    std::set<std::tuple<long, int, int>> checked;
    for (const StepDef& s : song_.steps) {
        for (const StepEntry& e : s.voices) {
            if (e.noteTranspose == 0 && e.soundTranspose == 0) {
                continue;
            }
            const long number = patternNumber(e.pattern);
            if (checked.emplace(number, e.noteTranspose, e.soundTranspose).second) {
                // patternOf cannot be null here, since resolvePatterns has already rejected every
                // step whose pattern is missing.
                checkTransposes(*patternOf(number), e, s.line);
            }
        }
    }
}

void ResolvedSong::checkTransposes(const PatternDef& p, const StepEntry& e, int line) const {
    for (int r = 0; r < kPatternRows; ++r) {
        const RowDef& row = p.rows[r];
        auto where = [&] {
            return " on row " + std::to_string(r) + " of pattern " + q(p.name) + " (line " +
                   std::to_string(row.line) + ")";
        };
        bool masked = row.effect == 10;
        // Under effect 10 the high nibble of the parameter masks the note transpose and the low
        // nibble masks the sound transpose, so masked rows are not checked.
        if (row.note != 0 && !row.rawNote && e.noteTranspose != 0 &&
            !(masked && (row.param & 0xF0))) {
            // The sum wraps to a signed byte before the range test: note 120 plus a transpose of
            // 10 gives 130, read as -126.
            int note = std::int8_t(std::uint8_t((row.note + e.noteTranspose) & 0xFF));
            if (note == 0) {
                throw SourceError(line, "note transpose " + std::to_string(e.noteTranspose) +
                                            " takes " + noteName(row.note) + where() +
                                            " to B-2, note 0, which means no note");
            }
            if (note < kLowestNote || note > kHighestNote) {
                throw SourceError(line, "note transpose " + std::to_string(e.noteTranspose) +
                                            " takes " + noteName(row.note) + where() +
                                            " outside C-0..B-6");
            }
        }
        int ins = rowInstrument(row);
        if (ins != 0 && e.soundTranspose != 0 && !(masked && (row.param & 0x0F))) {
            // The sum is masked to a byte before the range test, so instrument 2 with a transpose
            // of -3 becomes 255, outside 1..15.
            int moved = (ins + e.soundTranspose) & 0xFF;
            if (moved < 1 || moved > kInstrumentCount) {
                throw SourceError(line, "sound transpose " + std::to_string(e.soundTranspose) +
                                            " turns instrument " + std::to_string(ins) + where() +
                                            " into " + std::to_string(moved));
            }
        }
    }
}

} // namespace songc

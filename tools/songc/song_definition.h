// The song as the parser reads it from the source: tables, instruments,
// patterns and steps, with names still unresolved (a name may be used before
// the line that defines it). The resolver turns the names into the numbers
// the module holds and the module writer lays out the bytes.
#pragma once

#include "music/module_layout.h"
#include "tools/songc/song_compiler.h"
#include "tools/songc/waveforms.h"

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace songc {

// The note range of the period table: C-0 is -35, B-6 is 48.
inline constexpr int kLowestNote = -35;
inline constexpr int kHighestNote = 48;
// What the module's fields can count: a byte of synth tables, a word of
// steps and of pattern numbers, a word of sample length (in words, so an
// even number of bytes below 65536).
inline constexpr int kMostTables = 255;
inline constexpr long kMostSteps = 65535;
inline constexpr long kMostPatterns = 65535;
inline constexpr long kMostSampleBytes = 65534;

// What is wrong (or worth a warning) on a line of the source.
struct SourceNote {
    int line = 0;
    std::string what;
};

// Thrown by the parser, the resolver and the writer; compileSong() turns it
// into the error.
struct SourceError : std::runtime_error {
    SourceError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), note{line, what} {}
    SourceNote note;
};

// A reference by name or by number, resolved after the whole source is read.
struct Ref {
    std::string name; // empty: `number` holds the value
    long number = 0;
    int line = 0;
};

// Table or sample contents: generator layers and one list of literal bytes.
struct Contents {
    std::vector<WaveLayer> layers;
    std::vector<int> list; // signed bytes from `bytes` and `levels` lines, in order
    int firstLine = 0;
};

struct TableDef {
    std::string name;
    int line = 0;
    Contents contents;
};

struct ModulatorDef {
    bool present = false;
    int line = 0;
    Ref table;
    // An absent modulator is written as all zero; a present one starts from
    // the defaults the parser sets.
    long mode = 0;
    long length = 0;
    long speed = 0;
    long delay = 0;
    long depth = 0;
};

struct InstrumentDef {
    bool synth = false;
    std::string name;
    int slot = 0; // 1..15; 0 until the resolver gives it a free one
    int line = 0;
    long volume = 64;
    // Sample instrument.
    std::string title;
    bool titleSet = false;
    long length = -1; // bytes; -1: from the literal bytes
    int lengthLine = 0;
    long loopStart = 0;
    long loopLength = 2; // bytes; 2 or less: no loop
    Contents contents;
    // Synth instrument.
    bool waveSet = false;
    Ref wave;
    long waveLength = 32;
    ModulatorDef adsr, lfo, eg, mod;
    long fxType = 0, fxParam = 1, fxDelay = 0;
    int fxLine = 0;
};

// One row as written. A song may hold 65535 patterns of 16 rows, so a row
// keeps the names it uses as indices into SongDef::rowNames.
struct RowDef {
    int line = 0;
    std::int16_t note = 0;
    bool rawNote = false; // written as n<number>
    bool hasInstrument = false;
    std::uint8_t instrument = 0; // its number, when instrumentName < 0
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
    int instrumentName = -1;
    int jumpLabel = -1; // effect 7 with a step label for its parameter
};

struct PatternDef {
    std::string name;
    int line = 0;
    std::vector<RowDef> rows;
};

struct StepEntry {
    Ref pattern;
    int noteTranspose = 0;
    int soundTranspose = 0;
};

struct StepDef {
    int line = 0;
    std::array<StepEntry, kStepVoices> voices;
};

struct SongDef {
    std::string name;
    int nameLine = 0;
    SongLayout layout = SongLayout::Declared;
    long tables = 0;
    int tablesLine = 0;
    std::vector<TableDef> tableDefs;
    std::vector<InstrumentDef> instruments;
    std::vector<PatternDef> patterns;
    std::vector<StepDef> steps;
    std::map<std::string, std::pair<int, int>> labels; // name -> (step, line)
    // Where each name is defined: an index into tableDefs and patterns.
    std::unordered_map<std::string, size_t> tableByName, patternByName;
    // Instrument names and step labels the rows use, each once.
    std::vector<std::string> rowNames;
};

} // namespace songc

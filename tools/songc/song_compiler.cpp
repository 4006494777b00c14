// Song source to module bytes. The source is read line by line into a small
// syntax tree (tables, instruments, patterns, steps); names are resolved once
// everything is read, so a name may be used before the line that defines it.
// Then the module is checked as the replayer will read it and written out.
#include "tools/songc/song_compiler.h"

#include "tools/common/numbers.h"
#include "tools/common/quote.h"
#include "tools/songc/waveforms.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int kInstruments = 15;
constexpr int kTableBytes = 64;
constexpr int kRows = 16;
constexpr int kLowestNote = -35;
constexpr int kHighestNote = 48;
// What the module's fields can count: a byte of synth tables, a word of
// steps and of pattern numbers, a word of sample length.
constexpr int kMostTables = 255;
constexpr long kMostSteps = 65535;
constexpr long kMostPatterns = 65535;
constexpr long kMostSampleBytes = 65534;
// Generator layers summed in one table or sample. Each layer is evaluated at
// every position of a sample (up to 65534), so an unbounded number of short
// "sine" lines would make a small source take minutes to compile.
constexpr size_t kMostLayers = 32;
// Unused patterns are each reported up to this many, then counted.
constexpr size_t kMostUnusedWarnings = 10;

std::string q(std::string_view text) {
    return cli::quoted(text);
}

// Thrown by the parser and the writer; compileSong() turns it into the error.
struct SourceError : std::runtime_error {
    SourceError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

struct Token {
    std::string text;
    bool quoted = false;
};

struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one source line into tokens. '#' and ';' start a comment at the
// start of a line or after a blank, so "C#3" stays a note. '|' is a token of
// its own; "..." is one quoted token.
std::vector<Token> tokenize(std::string_view text, int lineNumber) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '#' || c == ';')
            break; // only reached at the start of a token: a comment
        if (c == '|') {
            tokens.push_back({"|", false});
            ++i;
            continue;
        }
        if (c == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos)
                throw SourceError(lineNumber, "unterminated text (missing '\"')");
            tokens.push_back({std::string(text.substr(i + 1, end - i - 1)), true});
            i = end + 1;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != '|')
            ++i;
        tokens.push_back({std::string(text.substr(start, i - start)), false});
    }
    return tokens;
}

// Whether a word is meant as a number rather than a name: names start with
// a letter or '_'.
bool looksNumeric(std::string_view s) {
    return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '+' ||
                          s[0] == '-' || s[0] == '$');
}

bool isName(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// Numbers in a source may be written in hexadecimal ("0x40", "$40").
long integerIn(std::string_view text, long low, long high, int line, const std::string& what) {
    const cli::Number<std::int64_t> n = cli::readInteger(text, low, high, cli::Radix::DecimalOrHex);
    if (!n.ok())
        throw SourceError(line, what + " " + n.error);
    return long(n.value);
}

// A reference by name or by number, resolved after the whole source is read.
struct Ref {
    std::string name; // empty: `number` holds the value
    long number = 0;
    int line = 0;
};

Ref makeRef(const std::string& text, int line, long high, const std::string& what) {
    Ref r;
    r.line = line;
    if (isName(text))
        r.name = text;
    else if (looksNumeric(text))
        r.number = integerIn(text, 0, high, line, what + " number");
    else
        throw SourceError(line, q(text) + " is neither a name nor a number");
    return r;
}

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
    // the defaults set in modulator().
    long mode = 0;
    long length = 0;
    long speed = 0;
    long delay = 0;
    long depth = 0;
};

struct InstrumentDef {
    bool synth = false;
    std::string name;
    int slot = 0; // 1..15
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
    std::array<StepEntry, 4> voices;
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

// Modes of the table modulators.
long parseMode(const std::string& text, int line) {
    if (text == "off")
        return 0;
    if (text == "once")
        return 1;
    if (text == "loop")
        return 2;
    return integerIn(text, 0, 255, line, "a mode");
}

long parseFxType(const std::string& text, int line) {
    static const std::map<std::string, long> names = {
        {"off", 0}, {"smooth", 1}, {"invert", 2}, {"morph", 3}, {"next", 4}};
    auto it = names.find(text);
    if (it != names.end())
        return it->second;
    return integerIn(text, 0, 255, line, "an FX type");
}

struct EffectName {
    const char* name;
    int effect;
    bool needsValue;
    long low = 0, high = 255; // the values the effect takes
};

// The note volume stops at 64; a slide is a signed byte, so slide:200 and
// slide:-56 (the same byte, sliding the other way) cannot be mixed up.
constexpr EffectName kEffectNames[] = {
    {"arp", 0, true},
    {"vol", 1, true, 0, 64},
    {"volume", 1, true, 0, 64},
    {"speed", 2, true},
    {"up", 4, true},
    {"down", 5, true},
    {"vibrato", 6, true},
    {"vib", 6, true},
    {"jump", 7, true},
    {"slide", 8, true, -128, 127},
    {"arpeggio", 9, true},
    {"notrans", 10, true},
    {"fxtype", 11, true},
    {"fxflip", 13, false},
    {"restart", 14, false},
    {"legato", 15, false},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isNone(const std::string& t) {
    return t == "---" || t == "..." || t == ".." || t == "--" || t == "-" || t == ".";
}

class Parser {
  public:
    SongDef song;

    void parse(std::string_view source) {
        // A byte-order mark some editors put at the start of a UTF-8 file.
        if (source.starts_with("\xEF\xBB\xBF"))
            source.remove_prefix(3);
        int number = 0;
        size_t pos = 0;
        while (pos <= source.size()) {
            size_t end = source.find('\n', pos);
            if (end == std::string_view::npos)
                end = source.size();
            ++number;
            Line line{number, tokenize(source.substr(pos, end - pos), number)};
            if (!line.tokens.empty())
                statement(line);
            pos = end + 1;
        }
        if (block_ != Block::None)
            throw SourceError(blockLine_, q(blockWhat_) + " has no 'end'");
    }

  private:
    enum class Block { None, Table, Sample, Synth, Pattern, Steps };

    void statement(const Line& line) {
        const std::string& word = line.tokens[0].text;
        if (block_ == Block::None) {
            topLevel(line);
            return;
        }
        if (word == "end" && !line.tokens[0].quoted) {
            if (line.tokens.size() != 1)
                throw SourceError(line.number, "'end' takes nothing after it");
            closeBlock(line.number);
            return;
        }
        static const char* topWords[] = {"song",   "layout", "tables",  "table",
                                         "sample", "synth",  "pattern", "steps"};
        if (block_ != Block::Pattern && block_ != Block::Steps)
            for (const char* w : topWords)
                if (word == w && !line.tokens[0].quoted)
                    throw SourceError(line.number, q(blockWhat_) + " (line " +
                                                       std::to_string(blockLine_) +
                                                       ") needs an 'end' before '" + word + "'");
        switch (block_) {
        case Block::Table:
            contentsLine(song.tableDefs.back().contents, line, kTableBytes);
            break;
        case Block::Sample:
            sampleLine(line);
            break;
        case Block::Synth:
            synthLine(line);
            break;
        case Block::Pattern:
            patternLine(line);
            break;
        case Block::Steps:
            stepsLine(line);
            break;
        case Block::None:
            break;
        }
    }

    void open(Block b, const std::string& what, int line) {
        block_ = b;
        blockWhat_ = what;
        blockLine_ = line;
    }

    std::string nameToken(const Line& line, size_t i, const std::string& what) {
        if (i >= line.tokens.size())
            throw SourceError(line.number, what + " needs a name");
        const Token& t = line.tokens[i];
        if (t.quoted || !isName(t.text))
            throw SourceError(line.number, q(t.text) + " is not a name (letters, digits, " +
                                               "'_', '-', '.', starting with a letter)");
        return t.text;
    }

    void expectCount(const Line& line, size_t count, const std::string& usage) {
        if (line.tokens.size() != count)
            throw SourceError(line.number, "expected: " + usage);
    }

    void topLevel(const Line& line) {
        const std::string& word = line.tokens[0].text;
        int n = line.number;
        if (word == "song") {
            if (line.tokens.size() != 2 || !line.tokens[1].quoted)
                throw SourceError(n, "expected: song \"NAME\"");
            if (line.tokens[1].text.size() > 26)
                throw SourceError(n, "the song name has " +
                                         std::to_string(line.tokens[1].text.size()) +
                                         " bytes; at most 26 fit");
            song.name = line.tokens[1].text;
            song.nameLine = n;
        } else if (word == "layout") {
            expectCount(line, 2, "layout V.2 | V.3");
            const std::string& v = line.tokens[1].text;
            if (v == "V.2" || v == "v2" || v == "V2")
                song.layout = SongLayout::V2;
            else if (v == "V.3" || v == "v3" || v == "V3")
                song.layout = SongLayout::V3;
            else
                throw SourceError(n, "unknown layout " + q(v) + " (V.2 or V.3)");
        } else if (word == "tables") {
            expectCount(line, 2, "tables COUNT");
            song.tables = integerIn(line.tokens[1].text, 0, 255, n, "the table count");
            song.tablesLine = n;
        } else if (word == "table") {
            TableDef t;
            t.name = nameToken(line, 1, "a table");
            t.line = n;
            if (song.tableDefs.size() == kMostTables)
                throw SourceError(n, "too many synth tables; the module holds at most 255");
            define(song.tableByName, song.tableDefs, t, "table");
            if (line.tokens.size() > 2) {
                Line rest{n, {line.tokens.begin() + 2, line.tokens.end()}};
                contentsLine(song.tableDefs.back().contents, rest, kTableBytes);
            } else {
                open(Block::Table, "table " + song.tableDefs.back().name, n);
            }
        } else if (word == "sample" || word == "synth") {
            InstrumentDef ins;
            ins.synth = word == "synth";
            ins.line = n;
            size_t i = 1;
            if (line.tokens.size() > 1 && looksNumeric(line.tokens[1].text)) {
                ins.slot =
                    int(integerIn(line.tokens[1].text, 1, kInstruments, n, "an instrument number"));
                i = 2;
            }
            ins.name = nameToken(line, i, "an instrument");
            if (line.tokens.size() != i + 1)
                throw SourceError(n, "expected: " + word + " [NUMBER] NAME");
            for (const InstrumentDef& d : song.instruments)
                if (d.name == ins.name)
                    throw SourceError(n, "instrument " + q(ins.name) +
                                             " is already defined on line " +
                                             std::to_string(d.line));
            if (song.instruments.size() == kInstruments)
                throw SourceError(n, "more than 15 instruments");
            song.instruments.push_back(ins);
            open(ins.synth ? Block::Synth : Block::Sample, word + " " + ins.name, n);
        } else if (word == "pattern") {
            PatternDef p;
            p.name = nameToken(line, 1, "a pattern");
            p.line = n;
            expectCount(line, 2, "pattern NAME");
            if (long(song.patterns.size()) == kMostPatterns)
                throw SourceError(n, "more than 65535 patterns (a step holds a pattern's number "
                                     "in a word)");
            p.rows.reserve(kRows);
            define(song.patternByName, song.patterns, p, "pattern");
            open(Block::Pattern, "pattern " + song.patterns.back().name, n);
        } else if (word == "steps") {
            expectCount(line, 1, "steps");
            open(Block::Steps, "steps", n);
        } else if (word == "end") {
            throw SourceError(n, "'end' with nothing open");
        } else {
            throw SourceError(n, "unknown statement " + q(word));
        }
    }

    // Appends a table or pattern whose name must be new.
    template <class T>
    void define(std::unordered_map<std::string, size_t>& byName, std::vector<T>& defs, T& def,
                const std::string& what) {
        const auto [it, added] = byName.emplace(def.name, defs.size());
        if (!added)
            throw SourceError(def.line, what + " " + q(def.name) + " is already defined on line " +
                                            std::to_string(defs[it->second].line));
        defs.push_back(std::move(def));
    }

    void closeBlock(int line) {
        if (block_ == Block::Pattern) {
            const PatternDef& p = song.patterns.back();
            if (p.rows.size() != kRows)
                throw SourceError(line, "pattern " + q(p.name) + " has " +
                                            std::to_string(p.rows.size()) +
                                            " rows; a pattern has 16");
        }
        block_ = Block::None;
    }

    // A line of table or sample contents: a generator, `bytes` or `levels`.
    // A line of table or sample contents: a generator, `bytes` or `levels`.
    // `capacity` is the most bytes the table or sample can hold.
    void contentsLine(Contents& c, const Line& line, size_t capacity) {
        const std::string& kind = line.tokens[0].text;
        int n = line.number;
        if (c.firstLine == 0)
            c.firstLine = n;
        if (kind == "bytes" || kind == "levels") {
            bool levels = kind == "levels";
            for (size_t i = 1; i < line.tokens.size(); ++i) {
                if (c.list.size() == capacity)
                    throw SourceError(n, "more bytes listed than the " + std::to_string(capacity) +
                                             " that fit");
                long v = levels ? integerIn(line.tokens[i].text, 0, 255, n, "a level") - 128
                                : integerIn(line.tokens[i].text, -128, 127, n, "a byte");
                c.list.push_back(int(v));
            }
            return;
        }
        if (!waveKindKnown(kind))
            throw SourceError(n, "unknown generator " + q(kind) +
                                     " (sine, triangle, saw, square, noise, ramp, env, "
                                     "bytes, levels)");
        if (c.layers.size() == kMostLayers)
            throw SourceError(n, "more than " + std::to_string(kMostLayers) +
                                     " generator lines in one table or sample");
        WaveLayer layer;
        layer.kind = kind;
        std::vector<std::string> words;
        for (size_t i = 1; i < line.tokens.size(); ++i)
            words.push_back(line.tokens[i].text);
        const std::string problem = readWaveLayer(words, layer);
        if (!problem.empty())
            throw SourceError(n, problem);
        c.layers.push_back(std::move(layer));
    }

    void sampleLine(const Line& line) {
        InstrumentDef& ins = song.instruments.back();
        const std::string& word = line.tokens[0].text;
        int n = line.number;
        if (word == "length") {
            expectCount(line, 2, "length BYTES");
            ins.length =
                integerIn(line.tokens[1].text, 0, kMostSampleBytes, n, "the sample length");
            if (ins.length % 2)
                throw SourceError(n, "the sample length must be even (it is stored in words)");
            ins.lengthLine = n;
        } else if (word == "loop") {
            if (line.tokens.size() == 2 && line.tokens[1].text == "off") {
                ins.loopStart = 0;
                ins.loopLength = 2;
                return;
            }
            expectCount(line, 3, "loop START LENGTH (bytes) or loop off");
            ins.loopStart = integerIn(line.tokens[1].text, 0, 65535, n, "the loop start");
            ins.loopLength = integerIn(line.tokens[2].text, 0, 65534, n, "the loop length");
            if (ins.loopLength % 2)
                throw SourceError(n, "the loop length must be even (it is stored in words)");
        } else if (word == "volume") {
            expectCount(line, 2, "volume 0..64");
            ins.volume = integerIn(line.tokens[1].text, 0, 64, n, "the volume");
        } else if (word == "title") {
            if (line.tokens.size() != 2 || !line.tokens[1].quoted)
                throw SourceError(n, "expected: title \"TEXT\"");
            if (line.tokens[1].text.size() > 24)
                throw SourceError(n, "the title has " + std::to_string(line.tokens[1].text.size()) +
                                         " bytes; at most 24 fit");
            ins.title = line.tokens[1].text;
            ins.titleSet = true;
        } else {
            contentsLine(ins.contents, line, kMostSampleBytes);
        }
    }

    // key=value options after the leading words of a synth line.
    void options(const Line& line, size_t from,
                 const std::map<std::string, std::pair<long*, std::pair<long, long>>>& keys,
                 long* mode) {
        for (size_t i = from; i < line.tokens.size(); ++i) {
            const std::string& t = line.tokens[i].text;
            size_t eq = t.find('=');
            if (eq == std::string::npos)
                throw SourceError(line.number, "expected key=value, not " + q(t));
            std::string key = t.substr(0, eq), value = t.substr(eq + 1);
            if (key == "mode" && mode) {
                *mode = parseMode(value, line.number);
                continue;
            }
            auto it = keys.find(key);
            if (it == keys.end())
                throw SourceError(line.number,
                                  "unknown setting " + q(key) + " for " + q(line.tokens[0].text));
            *it->second.first = integerIn(value, it->second.second.first, it->second.second.second,
                                          line.number, q(key));
        }
    }

    void modulator(ModulatorDef& m, const Line& line, long defaultMode, bool hasDelay,
                   bool hasDepth) {
        if (line.tokens.size() < 2)
            throw SourceError(line.number, q(line.tokens[0].text) + " needs a table");
        m = ModulatorDef{};
        m.present = true;
        m.length = 64;
        m.speed = 1;
        m.depth = 1;
        m.line = line.number;
        m.mode = defaultMode;
        m.table = makeRef(line.tokens[1].text, line.number, 255, "a table");
        std::map<std::string, std::pair<long*, std::pair<long, long>>> keys = {
            {"length", {&m.length, {0, 65535}}}, {"speed", {&m.speed, {0, 255}}}};
        if (hasDelay)
            keys["delay"] = {&m.delay, {0, 255}};
        if (hasDepth)
            keys["depth"] = {&m.depth, {0, 255}};
        options(line, 2, keys, &m.mode);
    }

    void synthLine(const Line& line) {
        InstrumentDef& ins = song.instruments.back();
        const std::string& word = line.tokens[0].text;
        int n = line.number;
        if (word == "wave") {
            if (line.tokens.size() < 2)
                throw SourceError(n, "expected: wave TABLE [length=BYTES]");
            ins.wave = makeRef(line.tokens[1].text, n, 255, "a table");
            ins.waveSet = true;
            options(line, 2, {{"length", {&ins.waveLength, {2, 65534}}}}, nullptr);
            if (ins.waveLength % 2)
                throw SourceError(n, "the wave length must be even (it is stored in words)");
        } else if (word == "volume") {
            expectCount(line, 2, "volume 0..255");
            ins.volume = integerIn(line.tokens[1].text, 0, 255, n, "the volume");
        } else if (word == "adsr") {
            modulator(ins.adsr, line, 1, false, false);
        } else if (word == "lfo") {
            modulator(ins.lfo, line, 2, true, true);
        } else if (word == "eg") {
            modulator(ins.eg, line, 1, true, false);
        } else if (word == "mod") {
            modulator(ins.mod, line, 2, true, false);
        } else if (word == "fx") {
            if (line.tokens.size() < 2)
                throw SourceError(n, "expected: fx TYPE [param=N] [delay=N]");
            ins.fxType = parseFxType(line.tokens[1].text, n);
            ins.fxLine = n;
            options(line, 2,
                    {{"param", {&ins.fxParam, {0, 255}}}, {"delay", {&ins.fxDelay, {0, 255}}}},
                    nullptr);
        } else {
            throw SourceError(n, "unknown synth setting " + q(word) +
                                     " (wave, volume, adsr, lfo, eg, fx, mod)");
        }
    }

    void patternLine(const Line& line) {
        PatternDef& p = song.patterns.back();
        std::vector<Token> cells;
        auto flush = [&] {
            if (cells.empty())
                throw SourceError(line.number, "empty row between '|'");
            row(p, cells, line.number);
            cells.clear();
        };
        for (const Token& t : line.tokens) {
            if (t.text == "|" && !t.quoted)
                flush();
            else
                cells.push_back(t);
        }
        flush();
    }

    void row(PatternDef& p, std::vector<Token> cells, int n) {
        long repeat = 1;
        if (cells.size() > 1 && cells.back().text.size() > 1 && cells.back().text[0] == '*') {
            repeat = integerIn(cells.back().text.substr(1), 1, kRows, n, "a row repeat");
            cells.pop_back();
        }
        if (cells.size() > 3)
            throw SourceError(n, "a row is NOTE [INSTRUMENT [EFFECT]] [*COUNT]; found " +
                                     q(cells[3].text) + " after the effect");
        RowDef r;
        r.line = n;
        const std::string& note = cells[0].text;
        if (!isNone(note)) {
            auto v = noteNumber(note);
            if (!v && note.size() == 3 &&
                std::toupper(static_cast<unsigned char>(note[0])) == 'B' && note[1] == '-' &&
                note[2] == '2')
                throw SourceError(n, "B-2 cannot be played: its number is 0, which means no note");
            if (!v)
                throw SourceError(n, "unknown note " + q(note));
            r.note = std::int16_t(*v);
            r.rawNote = note[0] == 'n';
        }
        if (cells.size() > 1 && !isNone(cells[1].text)) {
            r.hasInstrument = true;
            const Ref ref = makeRef(cells[1].text, n, kInstruments, "an instrument");
            if (ref.name.empty())
                r.instrument = std::uint8_t(ref.number);
            else
                r.instrumentName = rowName(ref.name);
        }
        if (cells.size() > 2)
            effect(r, cells[2].text, n);
        if (p.rows.size() + size_t(repeat) > kRows)
            throw SourceError(n, "pattern " + q(p.name) + " has more than 16 rows");
        for (long i = 0; i < repeat; ++i)
            p.rows.push_back(r);
    }

    void effect(RowDef& r, const std::string& text, int n) {
        if (isNone(text))
            return;
        if (text.size() == 3 && hexDigit(text[0]) >= 0 && hexDigit(text[1]) >= 0 &&
            hexDigit(text[2]) >= 0) {
            r.effect = std::uint8_t(hexDigit(text[0]));
            r.param = std::uint8_t(hexDigit(text[1]) * 16 + hexDigit(text[2]));
            return;
        }
        size_t colon = text.find(':');
        std::string name = text.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : text.substr(colon + 1);
        // A named effect, or one by number ("e3:N"), whose value is any byte.
        EffectName found{"", -1, true};
        for (const EffectName& e : kEffectNames)
            if (name == e.name)
                found = e;
        if (found.effect < 0 && name.size() >= 2 && name[0] == 'e') {
            const cli::Number<std::int64_t> number = cli::readInteger(name.substr(1), 0, 15);
            if (number.ok())
                found.effect = int(number.value);
        }
        if (found.effect < 0)
            throw SourceError(n, "unknown effect " + q(text));
        r.effect = std::uint8_t(found.effect);
        if (colon == std::string::npos) {
            if (found.needsValue)
                throw SourceError(n, "effect " + q(name) + " needs a value (" + name + ":VALUE)");
            return;
        }
        if (found.effect == 7 && isName(value)) {
            r.jumpLabel = rowName(value);
            return;
        }
        long v = integerIn(value, found.low, found.high, n, "the value of " + q(name));
        r.param = std::uint8_t(v & 0xFF);
    }

    void stepsLine(const Line& line) {
        int n = line.number;
        std::vector<Token> tokens = line.tokens;
        size_t first = 0;
        const std::string& head = tokens[0].text;
        if (!tokens[0].quoted && head.size() > 1 && head.back() == ':') {
            std::string label = head.substr(0, head.size() - 1);
            if (!isName(label))
                throw SourceError(n, q(label) + " is not a name for a label");
            if (song.labels.count(label))
                throw SourceError(n, "label " + q(label) + " is already defined on line " +
                                         std::to_string(song.labels[label].second));
            song.labels[label] = {int(song.steps.size()), n};
            first = 1;
        }
        long repeat = 1;
        if (tokens.size() > first + 1 && tokens.back().text.size() > 1 &&
            tokens.back().text[0] == '*') {
            repeat = integerIn(tokens.back().text.substr(1), 1, kMostSteps, n, "a step repeat");
            tokens.pop_back();
        }
        if (first == tokens.size())
            throw SourceError(n, "a label needs a step on its line");
        StepDef s;
        s.line = n;
        int voice = 0;
        std::vector<std::string> entry;
        auto flush = [&] {
            if (voice >= 4)
                throw SourceError(n, "a step has four entries, one per voice; found more");
            if (entry.empty())
                throw SourceError(n, "voice " + std::to_string(voice) + " has no pattern");
            s.voices[voice] = stepEntry(entry, n);
            ++voice;
            entry.clear();
        };
        for (size_t i = first; i < tokens.size(); ++i) {
            if (tokens[i].text == "|" && !tokens[i].quoted)
                flush();
            else
                entry.push_back(tokens[i].text);
        }
        flush();
        if (voice != 4)
            throw SourceError(n, "a step has four entries, one per voice, separated by '|'; "
                                 "found " +
                                     std::to_string(voice));
        if (long(song.steps.size()) + repeat > kMostSteps)
            throw SourceError(n, "more than 65535 steps");
        for (long i = 0; i < repeat; ++i)
            song.steps.push_back(s);
    }

    StepEntry stepEntry(const std::vector<std::string>& words, int n) {
        StepEntry e;
        e.pattern = makeRef(words[0], n, kMostPatterns, "a pattern");
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w.size() > 2 && (w[0] == 'i' || w[0] == 'I') && (w[1] == '+' || w[1] == '-'))
                e.soundTranspose = int(integerIn(w.substr(1), -128, 127, n, "a sound transpose"));
            else if (w[0] == '+' || w[0] == '-')
                e.noteTranspose = int(integerIn(w, -128, 127, n, "a note transpose"));
            else
                throw SourceError(n, "after the pattern, expected +N / -N (note transpose) or "
                                     "i+N / i-N (sound transpose), not " +
                                         q(w));
        }
        return e;
    }

    int rowName(const std::string& name) {
        const auto [it, added] = rowNameIds_.emplace(name, int(song.rowNames.size()));
        if (added)
            song.rowNames.push_back(name);
        return it->second;
    }

    Block block_ = Block::None;
    std::string blockWhat_;
    int blockLine_ = 0;
    std::unordered_map<std::string, int> rowNameIds_;
};

std::string noteName(int note) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note < kLowestNote || note > kHighestNote || note == 0)
        return "n" + std::to_string(note);
    int index = note + 35; // C-0 = 0
    return std::string(names[index % 12]) + char('0' + index / 12);
}

void putWord(std::vector<std::uint8_t>& out, size_t at, long value) {
    out[at] = std::uint8_t((value >> 8) & 0xFF);
    out[at + 1] = std::uint8_t(value & 0xFF);
}

class Writer {
  public:
    // Instruments without a number get theirs written into `song`.
    Writer(SongDef& song, SongLayout layout) : song_(song), layout_(layout) {}

    std::vector<std::uint8_t> write(std::vector<std::string>& warnings) {
        // The parser has kept every count inside what the module can hold.
        assignSlots();
        resolveRowNames();
        tableCount_ = std::max<long>(song_.tables, long(song_.tableDefs.size()));
        if (song_.steps.empty())
            throw SourceError(1, "the song has no steps (add a 'steps' block)");
        resolvePatterns();
        checkSteps();
        checkPatternNotes();

        std::vector<std::vector<std::uint8_t>> samples(kInstruments);
        size_t sampleBytes = 0;
        for (const InstrumentDef& ins : song_.instruments)
            if (!ins.synth) {
                samples[ins.slot - 1] = sampleData(ins);
                sampleBytes += samples[ins.slot - 1].size();
            }

        size_t stepBytes = 16 * song_.steps.size();
        size_t patternBytes = 48 * size_t(patternCount_);
        size_t tableBytes = 64 * size_t(tableCount_);
        std::vector<std::uint8_t> out(512 + stepBytes + patternBytes + tableBytes + sampleBytes);

        for (size_t i = 0; i < song_.name.size(); ++i)
            out[i] = std::uint8_t(song_.name[i]);
        const char* tag = layout_ == SongLayout::V2 ? "V.2" : "V.3";
        out[26] = std::uint8_t(tag[0]);
        out[27] = std::uint8_t(tag[1]);
        out[28] = std::uint8_t(tag[2]);
        out[29] = std::uint8_t(tableCount_);
        putWord(out, 30, long(song_.steps.size()));

        for (const InstrumentDef& ins : song_.instruments) {
            size_t at = 32 + 32 * size_t(ins.slot - 1);
            if (ins.synth)
                synthRecord(ins, out, at);
            else
                sampleRecord(ins, samples[ins.slot - 1].size(), out, at);
        }

        size_t at = 512;
        for (const StepDef& s : song_.steps)
            for (const StepEntry& e : s.voices) {
                putWord(out, at, patternNumber(e.pattern));
                out[at + 2] = std::uint8_t(e.soundTranspose & 0xFF);
                out[at + 3] = std::uint8_t(e.noteTranspose & 0xFF);
                at += 4;
            }

        size_t unused = 0;
        int firstUncounted = 0;
        for (size_t i = 0; i < song_.patterns.size(); ++i) {
            const PatternDef& p = song_.patterns[i];
            const long number = long(i + 1);
            const bool leftOut = number > patternCount_;
            if (leftOut || !used_[size_t(number)]) {
                if (++unused <= kMostUnusedWarnings)
                    warnings.push_back("line " + std::to_string(p.line) + ": pattern " + q(p.name) +
                                       " is not used by any step" +
                                       (leftOut ? " and is left out" : ""));
                else if (firstUncounted == 0)
                    firstUncounted = p.line;
            }
            if (leftOut)
                continue;
            size_t base = 512 + stepBytes + 48 * size_t(number - 1);
            for (int r = 0; r < kRows; ++r) {
                const RowDef& row = p.rows[r];
                out[base + 3 * r] = std::uint8_t(row.note & 0xFF);
                out[base + 3 * r + 1] = std::uint8_t((rowInstrument(row) << 4) | row.effect);
                out[base + 3 * r + 2] = std::uint8_t(rowParam(row));
            }
        }
        if (unused > kMostUnusedWarnings)
            warnings.push_back("line " + std::to_string(firstUncounted) + ": " +
                               std::to_string(unused - kMostUnusedWarnings) +
                               " more patterns are not used by any step");

        at = 512 + stepBytes + patternBytes;
        for (const TableDef& t : song_.tableDefs) {
            std::vector<int> bytes = renderContents(t.contents, kTableBytes, t.line);
            for (int v : bytes)
                out[at++] = std::uint8_t(v & 0xFF);
        }
        at = 512 + stepBytes + patternBytes + tableBytes; // tables beyond the defined stay 0
        for (const auto& s : samples)
            for (std::uint8_t b : s)
                out[at++] = b;
        return out;
    }

  private:
    void assignSlots() {
        std::array<const InstrumentDef*, kInstruments> taken{};
        for (const InstrumentDef& ins : song_.instruments)
            if (ins.slot) {
                if (taken[ins.slot - 1])
                    throw SourceError(ins.line, "instrument number " + std::to_string(ins.slot) +
                                                    " is already taken by " +
                                                    q(taken[ins.slot - 1]->name));
                taken[ins.slot - 1] = &ins;
            }
        // At most 15 instruments are defined, so a free number is always left.
        for (InstrumentDef& ins : song_.instruments)
            if (!ins.slot) {
                int free = 0;
                while (taken[free])
                    ++free;
                ins.slot = free + 1;
                taken[free] = &ins;
            }
    }

    long tableNumber(const Ref& r) const {
        if (r.name.empty())
            return r.number;
        const auto it = song_.tableByName.find(r.name);
        if (it == song_.tableByName.end())
            throw SourceError(r.line, "unknown table " + q(r.name));
        return long(it->second);
    }

    // A table read of `bytes` positions from table t must stay inside the
    // synth-table area: past it lie the sample data and the end of the image.
    void checkSpan(long t, long bytes, int line, const std::string& what) const {
        if (t >= tableCount_)
            throw SourceError(line, what + " uses table " + std::to_string(t) + " but there are " +
                                        std::to_string(tableCount_) + " synth tables");
        if (t * 64 + bytes > tableCount_ * 64)
            throw SourceError(line, what + " reads " + std::to_string(bytes) +
                                        " bytes from table " + std::to_string(t) +
                                        ", past the last synth table");
    }

    void checkModulator(const ModulatorDef& m, const std::string& what,
                        const InstrumentDef& ins) const {
        if (!m.present || m.mode == 0)
            return;
        std::string name = what + " of " + q(ins.name);
        if (m.length == 0)
            throw SourceError(m.line, name + " has length 0; a running modulator needs 1 or more");
        checkSpan(tableNumber(m.table), m.length, m.line, name);
    }

    void synthRecord(const InstrumentDef& ins, std::vector<std::uint8_t>& out, size_t at) {
        if (!ins.waveSet)
            throw SourceError(ins.line, "synth " + q(ins.name) + " has no 'wave'");
        long wave = tableNumber(ins.wave);
        checkSpan(wave, std::max<long>(ins.waveLength, 32), ins.line, "the wave of " + q(ins.name));
        checkModulator(ins.adsr, "the ADSR", ins);
        checkModulator(ins.lfo, "the LFO", ins);
        checkModulator(ins.eg, "the EG", ins);
        checkModulator(ins.mod, "the MOD", ins);
        if (ins.fxType == 4 && wave + 1 >= tableCount_)
            throw SourceError(ins.fxLine, "FX 'next' of " + q(ins.name) + " morphs toward table " +
                                              std::to_string(wave + 1) + ", which does not exist");

        auto table = [&](const ModulatorDef& m) { return m.present ? tableNumber(m.table) : 0; };
        std::uint8_t* r = &out[at];
        r[0] = 0xFF;
        r[1] = std::uint8_t(wave);
        putWord(out, at + 2, ins.waveLength / 2);
        r[4] = std::uint8_t(ins.adsr.present ? ins.adsr.mode : 0);
        r[5] = std::uint8_t(table(ins.adsr));
        putWord(out, at + 6, ins.adsr.length);
        r[8] = std::uint8_t(ins.adsr.speed);
        r[9] = std::uint8_t(ins.lfo.present ? ins.lfo.mode : 0);
        r[10] = std::uint8_t(table(ins.lfo));
        r[11] = std::uint8_t(ins.lfo.depth);
        putWord(out, at + 12, ins.lfo.length);
        std::uint8_t egMode = std::uint8_t(ins.eg.present ? ins.eg.mode : 0);
        if (layout_ == SongLayout::V2) {
            // The older record has no FX and no MOD; loading it sets them off.
            bool fx = ins.fxType != 0;
            bool mod = ins.mod.present && ins.mod.mode != 0;
            if (fx || mod)
                throw SourceError(fx ? ins.fxLine : ins.mod.line,
                                  "synth " + q(ins.name) + " uses " + (fx ? "FX" : "MOD") +
                                      ", which the V.2 layout cannot hold");
            // Bytes 14, 19 and 22 are dropped by the conversion; 26..31 unused.
            r[15] = std::uint8_t(ins.lfo.delay);
            r[16] = std::uint8_t(ins.lfo.speed);
            r[17] = egMode;
            r[18] = std::uint8_t(table(ins.eg));
            putWord(out, at + 20, ins.eg.length);
            r[23] = std::uint8_t(ins.eg.delay);
            r[24] = std::uint8_t(ins.eg.speed);
            r[25] = std::uint8_t(ins.volume);
            return;
        }
        r[14] = std::uint8_t(ins.lfo.delay);
        r[15] = std::uint8_t(ins.lfo.speed);
        r[16] = egMode;
        r[17] = std::uint8_t(table(ins.eg));
        putWord(out, at + 18, ins.eg.length);
        r[20] = std::uint8_t(ins.eg.delay);
        r[21] = std::uint8_t(ins.eg.speed);
        r[22] = std::uint8_t(ins.fxType);
        r[23] = std::uint8_t(ins.fxParam);
        r[24] = std::uint8_t(ins.fxDelay);
        r[25] = std::uint8_t(ins.mod.present ? ins.mod.mode : 0);
        r[26] = std::uint8_t(table(ins.mod));
        r[27] = std::uint8_t(ins.mod.speed);
        r[28] = std::uint8_t(ins.mod.delay);
        r[29] = std::uint8_t(ins.volume);
        putWord(out, at + 30, ins.mod.present ? ins.mod.length : 0);
    }

    void sampleRecord(const InstrumentDef& ins, size_t length, std::vector<std::uint8_t>& out,
                      size_t at) {
        std::string title = ins.titleSet ? ins.title : ins.name.substr(0, 24);
        for (size_t i = 0; i < title.size(); ++i)
            out[at + i] = std::uint8_t(title[i]);
        if (!title.empty() && out[at] == 0xFF)
            throw SourceError(ins.line, "a sample title may not start with byte 0xFF");
        putWord(out, at + 24, long(length / 2));
        putWord(out, at + 26, ins.loopStart);
        putWord(out, at + 28, ins.loopLength / 2);
        putWord(out, at + 30, ins.volume);
    }

    std::vector<std::uint8_t> sampleData(const InstrumentDef& ins) {
        long length = ins.length;
        if (length < 0) {
            if (!ins.contents.layers.empty())
                throw SourceError(ins.line, "sample " + q(ins.name) +
                                                " uses a generator; give its 'length' in bytes");
            // The parser stops a list at 65534 bytes, so this stays a word.
            length = long(ins.contents.list.size() + 1) / 2 * 2;
        }
        std::vector<int> values = renderContents(ins.contents, int(length), ins.line);
        std::vector<std::uint8_t> bytes(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            bytes[i] = std::uint8_t(values[i] & 0xFF);
        return bytes;
    }

    static std::vector<int> renderContents(const Contents& c, int length, int line) {
        if (c.list.size() > size_t(length))
            throw SourceError(c.firstLine ? c.firstLine : line,
                              std::to_string(c.list.size()) + " bytes listed where " +
                                  std::to_string(length) + " fit");
        std::vector<double> sum(size_t(length), 0.0);
        for (const WaveLayer& layer : c.layers)
            addWaveLayer(layer, sum);
        for (size_t i = 0; i < c.list.size(); ++i)
            sum[i] += c.list[i];
        std::vector<int> values(sum.size());
        for (size_t i = 0; i < sum.size(); ++i)
            values[i] = roundToByte(sum[i]);
        return values;
    }

    long patternNumber(const Ref& r) const {
        if (r.name.empty())
            return r.number;
        const auto it = song_.patternByName.find(r.name);
        if (it == song_.patternByName.end())
            throw SourceError(r.line, "unknown pattern " + q(r.name));
        return long(it->second + 1);
    }

    const PatternDef* patternOf(long number) const {
        return number >= 1 && number <= long(song_.patterns.size()) ? &song_.patterns[number - 1]
                                                                    : nullptr;
    }

    // Turns every step's pattern name into its number, once, and notes
    // which patterns the steps use.
    void resolvePatterns() {
        used_.assign(song_.patterns.size() + 1, false);
        for (StepDef& s : song_.steps)
            for (StepEntry& e : s.voices) {
                long n = patternNumber(e.pattern);
                if (!patternOf(n))
                    throw SourceError(s.line, "there is no pattern " + std::to_string(n) +
                                                  " (patterns are numbered 1.." +
                                                  std::to_string(song_.patterns.size()) + ")");
                e.pattern.name.clear();
                e.pattern.number = n;
                used_[size_t(n)] = true;
                patternCount_ = std::max(patternCount_, n);
            }
    }

    // The instrument number of each name in rowNames, 0 for none.
    void resolveRowNames() {
        rowNameSlots_.assign(song_.rowNames.size(), 0);
        for (const InstrumentDef& ins : song_.instruments)
            for (size_t i = 0; i < song_.rowNames.size(); ++i)
                if (song_.rowNames[i] == ins.name)
                    rowNameSlots_[i] = ins.slot;
    }

    int rowInstrument(const RowDef& row) const {
        if (!row.hasInstrument)
            return 0;
        if (row.instrumentName < 0)
            return row.instrument;
        const int slot = rowNameSlots_[size_t(row.instrumentName)];
        if (slot == 0)
            throw SourceError(row.line, "unknown instrument " +
                                            q(song_.rowNames[size_t(row.instrumentName)]));
        return slot;
    }

    int rowParam(const RowDef& row) const {
        if (row.jumpLabel < 0)
            return row.param;
        const std::string& label = song_.rowNames[size_t(row.jumpLabel)];
        auto it = song_.labels.find(label);
        if (it == song_.labels.end())
            throw SourceError(row.line, "unknown step label " + q(label));
        if (it->second.first > 255)
            throw SourceError(row.line, "label " + q(label) + " is step " +
                                            std::to_string(it->second.first) +
                                            "; a jump reaches steps 0..255 only");
        return it->second.first;
    }

    // Jumps must land inside the song: the player's wrap test only catches
    // a step equal to the step count. Patterns no step plays are not checked.
    void checkSteps() const {
        for (size_t number = 1; number < used_.size(); ++number) {
            if (!used_[number])
                continue;
            for (const RowDef& row : song_.patterns[number - 1].rows)
                if (row.effect == 7 && rowParam(row) >= long(song_.steps.size()))
                    throw SourceError(row.line, "jump to step " + std::to_string(rowParam(row)) +
                                                    ", but the song has " +
                                                    std::to_string(song_.steps.size()) + " steps");
        }
    }

    // Transposes must keep notes inside the period table and instruments
    // inside 1..15; the checks honour the masks of effect 10. Each pattern is
    // checked once per pair of transposes the steps give it.
    void checkPatternNotes() const {
        std::set<std::tuple<long, int, int>> checked;
        for (const StepDef& s : song_.steps)
            for (const StepEntry& e : s.voices) {
                if (e.noteTranspose == 0 && e.soundTranspose == 0)
                    continue;
                const long number = patternNumber(e.pattern);
                if (checked.emplace(number, e.noteTranspose, e.soundTranspose).second)
                    checkTransposes(*patternOf(number), e, s.line);
            }
    }

    void checkTransposes(const PatternDef& p, const StepEntry& e, int line) const {
        for (int r = 0; r < kRows; ++r) {
            const RowDef& row = p.rows[r];
            auto where = [&] {
                return " on row " + std::to_string(r) + " of pattern " + q(p.name) + " (line " +
                       std::to_string(row.line) + ")";
            };
            bool masked = row.effect == 10;
            if (row.note != 0 && !row.rawNote && e.noteTranspose != 0 &&
                !(masked && (row.param & 0xF0))) {
                int note = std::int8_t(std::uint8_t((row.note + e.noteTranspose) & 0xFF));
                if (note == 0)
                    throw SourceError(line, "note transpose " + std::to_string(e.noteTranspose) +
                                                " takes " + noteName(row.note) + where() +
                                                " to B-2, note 0, which means no note");
                if (note < kLowestNote || note > kHighestNote)
                    throw SourceError(line, "note transpose " + std::to_string(e.noteTranspose) +
                                                " takes " + noteName(row.note) + where() +
                                                " outside C-0..B-6");
            }
            int ins = rowInstrument(row);
            if (ins != 0 && e.soundTranspose != 0 && !(masked && (row.param & 0x0F))) {
                int moved = (ins + e.soundTranspose) & 0xFF;
                if (moved < 1 || moved > kInstruments)
                    throw SourceError(line, "sound transpose " + std::to_string(e.soundTranspose) +
                                                " turns instrument " + std::to_string(ins) +
                                                where() + " into " + std::to_string(moved));
            }
        }
    }

    SongDef& song_;
    SongLayout layout_;
    long tableCount_ = 0;
    long patternCount_ = 0;
    std::vector<bool> used_; // by pattern number
    std::vector<int> rowNameSlots_;
};

} // namespace

std::optional<int> noteNumber(std::string_view text) {
    if (text.size() >= 2 && text[0] == 'n') {
        const cli::Number<std::int64_t> v =
            cli::readInteger(text.substr(1), -128, 127, cli::Radix::DecimalOrHex);
        if (!v.ok() || v.value == 0)
            return std::nullopt;
        return int(v.value);
    }
    if (text.size() != 3)
        return std::nullopt;
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = semitones[letter - 'A'];
    if (text[1] == '#') {
        if (letter == 'E' || letter == 'B')
            return std::nullopt;
        ++semitone;
    } else if (text[1] != '-') {
        return std::nullopt;
    }
    if (text[2] < '0' || text[2] > '6')
        return std::nullopt;
    int number = (text[2] - '0' - 3) * 12 + semitone + 1;
    // B-2 would be note 0, which a pattern cell reads as "no note".
    if (number == 0)
        return std::nullopt;
    return number;
}

CompileResult compileSong(std::string_view source, SongLayout layout) {
    CompileResult result;
    try {
        Parser parser;
        parser.parse(source);
        SongLayout chosen = layout != SongLayout::Declared ? layout : parser.song.layout;
        if (chosen == SongLayout::Declared)
            chosen = SongLayout::V3;
        Writer writer(parser.song, chosen);
        result.module = writer.write(result.warnings);
    } catch (const SourceError& e) {
        result.error = e.what();
        result.module.clear();
        result.warnings.clear();
    }
    return result;
}

std::optional<std::vector<std::uint8_t>> compileSong(std::string_view source, SongLayout layout,
                                                     std::string* error) {
    CompileResult r = compileSong(source, layout);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return std::move(r.module);
}

// Song source text to the song definition. The source is read line by line;
// each line is split into tokens and handled by the block it is in (a table,
// a sample or synth instrument, a pattern, the steps) or as a top-level
// statement. Names are kept as written: the resolver looks them up once
// everything is read.
#include "tools/songc/song_parser.h"

#include "base/numbers.h"
#include "base/quote.h"
#include "tools/songc/waveforms.h"

#include <cctype>
#include <map>
#include <unordered_map>

namespace songc {
namespace {

// Generator layers summed in one table or sample. Each layer is evaluated at
// every position of a sample (up to 65534), so an unbounded number of short
// "sine" lines would make a small source take minutes to compile.
constexpr size_t kMostLayers = 32;

// Wraps base::quoted for the source text that messages repeat, such as names, notes and unknown
// words.
std::string q(std::string_view text) {
    return base::quoted(text);
}

// `quoted` marks text written in "...", so a quoted "end" or "|" is never taken as the keyword or
// separator, and the song and title lines can insist on quotes.
struct Token {
    std::string text;
    bool quoted = false;
};

// A tokenized source line with its 1-based number, which every SourceError raised while handling
// it carries.
struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// '\r' counts as a blank, so a file with CRLF line ends tokenizes the same as one with LF.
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
        if (c == '#' || c == ';') {
            break; // only reached at the start of a token: a comment
        }
        if (c == '|') {
            tokens.push_back({"|", false});
            ++i;
            continue;
        }
        if (c == '"') {
            // There are no escapes: the text runs to the next '"'. The character after the closing
            // quote starts the next token even without a blank.
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) {
                throw SourceError(lineNumber, "unterminated text (missing '\"')");
            }
            tokens.push_back({std::string(text.substr(i + 1, end - i - 1)), true});
            i = end + 1;
            continue;
        }
        // A plain word runs until a blank or '|', so '#', ';' and '"' inside it are kept. "C#3"
        // stays one token, and "C-3|D-3" splits into three tokens.
        size_t start = i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != '|') {
            ++i;
        }
        tokens.push_back({std::string(text.substr(start, i - start)), false});
    }
    return tokens;
}

// Whether a word is meant as a number rather than a name: names start with
// a letter or '_'.
bool looksNumeric(std::string_view s) {
    // Only the first character is tested. Whether the rest is a valid number is left to integerIn,
    // so "12abc" counts as numeric and fails there with its own error.
    return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '+' ||
                          s[0] == '-' || s[0] == '$');
}

// Names also admit '-' and '.', so "C-3" and "V.3" pass. Callers that accept either a name or a
// number test isName first.
bool isName(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) {
            return false;
        }
    }
    return true;
}

// Numbers in a source may be written in hexadecimal ("0x40", "$40").
long integerIn(std::string_view text, long low, long high, int line, const std::string& what) {
    // Malformed and out-of-range text both come back as a failed Number. Its error is prefixed
    // with `what`, e.g. "the volume " followed by the reader's message.
    const base::Number<std::int64_t> n =
        base::readInteger(text, low, high, base::Radix::DecimalOrHex);
    if (!n.ok()) {
        throw SourceError(line, what + " " + n.error);
    }
    return long(n.value);
}

// The name test comes first. "lead" becomes a name left for the resolver, "16" or "$10" become the
// number 16 (it must lie in 0..high), and "!x" is rejected.
Ref makeRef(const std::string& text, int line, long high, const std::string& what) {
    Ref r;
    r.line = line;
    if (isName(text)) {
        r.name = text;
    } else if (looksNumeric(text)) {
        r.number = integerIn(text, 0, high, line, what + " number");
    } else {
        throw SourceError(line, q(text) + " is neither a name nor a number");
    }
    return r;
}

// Modes of the table modulators.
long parseMode(const std::string& text, int line) {
    // The words off, once and loop map to 0, 1 and 2. Any other text must be a number 0..255.
    if (text == "off") {
        return 0;
    }
    if (text == "once") {
        return 1;
    }
    if (text == "loop") {
        return 2;
    }
    return integerIn(text, 0, 255, line, "a mode");
}

long parseFxType(const std::string& text, int line) {
    // Named FX types are 0..4; any other type is given as a number 0..255.
    static const std::map<std::string, long> names = {
        {"off", 0}, {"smooth", 1}, {"invert", 2}, {"morph", 3}, {"next", 4}};
    auto it = names.find(text);
    if (it != names.end()) {
        return it->second;
    }
    return integerIn(text, 0, 255, line, "an FX type");
}

// `needsValue` makes a bare name without ":VALUE" an error. low..high is the range integerIn
// checks before the value is cut to a byte.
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

// Used by effect() to spot the three-digit form; -1 marks a character that is not a hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// An empty cell: "---", "...", and their shorter forms. Every row of every
// pattern passes here, so the words are compared as views (length first).
bool isNone(std::string_view t) {
    using namespace std::string_view_literals;
    return t == "---"sv || t == "..."sv || t == ".."sv || t == "--"sv || t == "-"sv || t == "."sv;
}

class Parser {
  public:
    // Filled by parse(); parseSong() moves it out afterwards.
    SongDef song;

    void parse(std::string_view source) {
        // A byte-order mark some editors put at the start of a UTF-8 file.
        if (source.starts_with("\xEF\xBB\xBF")) {
            source.remove_prefix(3);
        }
        int number = 0;
        size_t pos = 0;
        // `<=` lets the text after the last '\n' be read too, as is a source with no newline at
        // all. A source ending in '\n' yields one last empty line, which has no tokens and is
        // skipped.
        while (pos <= source.size()) {
            size_t end = source.find('\n', pos);
            if (end == std::string_view::npos) {
                end = source.size();
            }
            // Every piece counts, blank and comment-only lines included, so the numbers match the
            // source's own lines.
            ++number;
            Line line{number, tokenize(source.substr(pos, end - pos), number)};
            if (!line.tokens.empty()) {
                statement(line);
            }
            pos = end + 1;
        }
        // A block still open at the end is reported at the line that opened it, not at the last
        // line.
        if (block_ != Block::None) {
            throw SourceError(blockLine_, q(blockWhat_) + " has no 'end'");
        }
    }

  private:
    enum class Block { None, Table, Sample, Synth, Pattern, Steps };

    // Outside a block, every line is a top-level statement. Inside one, an unquoted "end" closes
    // it and any other line goes to the block's handler.
    void statement(const Line& line) {
        const std::string& word = line.tokens[0].text;
        if (block_ == Block::None) {
            topLevel(line);
            return;
        }
        if (word == "end" && !line.tokens[0].quoted) {
            if (line.tokens.size() != 1) {
                throw SourceError(line.number, "'end' takes nothing after it");
            }
            closeBlock(line.number);
            return;
        }
        static const char* topWords[] = {"song",   "layout", "tables",  "table",
                                         "sample", "synth",  "pattern", "steps"};
        // In table, sample and synth blocks, a top-level keyword means the 'end' was forgotten,
        // and the block's opening line is quoted. Steps are exempt because a step may start with a
        // pattern named "table". A pattern row starting with such a word fails as an unknown note
        // instead.
        if (block_ != Block::Pattern && block_ != Block::Steps) {
            for (const char* w : topWords) {
                if (word == w && !line.tokens[0].quoted) {
                    throw SourceError(line.number, q(blockWhat_) + " (line " +
                                                       std::to_string(blockLine_) +
                                                       ") needs an 'end' before '" + word + "'");
                }
            }
        }
        switch (block_) {
        case Block::Table:
            contentsLine(song.tableDefs.back().contents, line, kSynthTableSize);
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

    // Records the open block and what and where it is; the missing-'end' errors quote both.
    void open(Block b, const std::string& what, int line) {
        block_ = b;
        blockWhat_ = what;
        blockLine_ = line;
    }

    // Token i must be an unquoted name. When the token is missing, the message says what needed
    // one, e.g. "a table needs a name".
    std::string nameToken(const Line& line, size_t i, const std::string& what) {
        if (i >= line.tokens.size()) {
            throw SourceError(line.number, what + " needs a name");
        }
        const Token& t = line.tokens[i];
        if (t.quoted || !isName(t.text)) {
            throw SourceError(line.number, q(t.text) + " is not a name (letters, digits, " +
                                               "'_', '-', '.', starting with a letter)");
        }
        return t.text;
    }

    void expectCount(const Line& line, size_t count, const std::string& usage) {
        if (line.tokens.size() != count) {
            throw SourceError(line.number, "expected: " + usage);
        }
    }

    void topLevel(const Line& line) {
        const std::string& word = line.tokens[0].text;
        int n = line.number;
        if (word == "song") {
            if (line.tokens.size() != 2 || !line.tokens[1].quoted) {
                throw SourceError(n, "expected: song \"NAME\"");
            }
            // The limit counts bytes, so a UTF-8 character with several bytes uses several of the
            // kNameSize.
            if (line.tokens[1].text.size() > kNameSize) {
                throw SourceError(n, "the song name has " +
                                         std::to_string(line.tokens[1].text.size()) +
                                         " bytes; at most 26 fit");
            }
            song.name = line.tokens[1].text;
            song.nameLine = n;
        } else if (word == "layout") {
            expectCount(line, 2, "layout V.2 | V.3");
            const std::string& v = line.tokens[1].text;
            if (v == "V.2" || v == "v2" || v == "V2") {
                song.layout = SongLayout::V2;
            } else if (v == "V.3" || v == "v3" || v == "V3") {
                song.layout = SongLayout::V3;
            } else {
                throw SourceError(n, "unknown layout " + q(v) + " (V.2 or V.3)");
            }
        } else if (word == "tables") {
            expectCount(line, 2, "tables COUNT");
            song.tables = integerIn(line.tokens[1].text, 0, 255, n, "the table count");
            song.tablesLine = n;
        } else if (word == "table") {
            TableDef t;
            t.name = nameToken(line, 1, "a table");
            t.line = n;
            // The count is checked before define(), so the 256th table reports the limit even when
            // its name is also a duplicate.
            if (song.tableDefs.size() == kMostTables) {
                throw SourceError(n, "too many synth tables; the module holds at most 255");
            }
            // define() moves `t` into tableDefs, so from here on the new table is reached through
            // back().
            define(song.tableByName, song.tableDefs, t, "table");
            // "table NAME GENERATOR ..." is a one-line table. The rest of the line is its only
            // contents line, no block is opened and no 'end' follows.
            if (line.tokens.size() > 2) {
                Line rest{n, {line.tokens.begin() + 2, line.tokens.end()}};
                contentsLine(song.tableDefs.back().contents, rest, kSynthTableSize);
            } else {
                open(Block::Table, "table " + song.tableDefs.back().name, n);
            }
        } else if (word == "sample" || word == "synth") {
            InstrumentDef ins;
            ins.synth = word == "synth";
            ins.line = n;
            size_t i = 1;
            // An optional slot number 1..kInstrumentCount before the name fixes the slot. Without
            // one, the slot stays 0 for the resolver.
            if (line.tokens.size() > 1 && looksNumeric(line.tokens[1].text)) {
                ins.slot = int(
                    integerIn(line.tokens[1].text, 1, kInstrumentCount, n, "an instrument number"));
                i = 2;
            }
            ins.name = nameToken(line, i, "an instrument");
            // Exactly one token, the name, must follow, as in "synth lead" or "synth 3 lead".
            if (line.tokens.size() != i + 1) {
                throw SourceError(n, "expected: " + word + " [NUMBER] NAME");
            }
            for (const InstrumentDef& d : song.instruments) {
                if (d.name == ins.name) {
                    throw SourceError(n, "instrument " + q(ins.name) +
                                             " is already defined on line " +
                                             std::to_string(d.line));
                }
            }
            // The duplicate check runs first, so a repeated name reports the earlier line even
            // when the list is full.
            if (song.instruments.size() == kInstrumentCount) {
                throw SourceError(n, "more than 15 instruments");
            }
            song.instruments.push_back(ins);
            open(ins.synth ? Block::Synth : Block::Sample, word + " " + ins.name, n);
        } else if (word == "pattern") {
            PatternDef p;
            p.name = nameToken(line, 1, "a pattern");
            p.line = n;
            // nameToken runs before the count check, so a missing name gets its own message rather
            // than the usage text.
            expectCount(line, 2, "pattern NAME");
            if (long(song.patterns.size()) == kMostPatterns) {
                throw SourceError(n, "more than 65535 patterns (a step holds a pattern's number "
                                     "in a word)");
            }
            // Rows are counted again at 'end', where they must total exactly kPatternRows.
            p.rows.reserve(kPatternRows);
            define(song.patternByName, song.patterns, p, "pattern");
            open(Block::Pattern, "pattern " + song.patterns.back().name, n);
        } else if (word == "steps") {
            // Each steps block appends to the same step list and label map, so steps may be split
            // over several blocks.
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
        // The stored index is the one the def will have after push_back. On a clash, the map's
        // existing index finds the earlier definition and its line.
        const auto [it, added] = byName.emplace(def.name, defs.size());
        if (!added) {
            throw SourceError(def.line, what + " " + q(def.name) + " is already defined on line " +
                                            std::to_string(defs[it->second].line));
        }
        defs.push_back(std::move(def));
    }

    void closeBlock(int line) {
        if (block_ == Block::Pattern) {
            const PatternDef& p = song.patterns.back();
            // Only patterns are checked on close. Rows may come from any mix of '|'-joined lines
            // and "*N" repeats but must total kPatternRows. Tables and samples may close empty.
            if (p.rows.size() != kPatternRows) {
                throw SourceError(line, "pattern " + q(p.name) + " has " +
                                            std::to_string(p.rows.size()) +
                                            " rows; a pattern has 16");
            }
        }
        block_ = Block::None;
    }

    // A line of table or sample contents: a generator, `bytes` or `levels`.
    // `capacity` is the most bytes the table or sample can hold.
    void contentsLine(Contents& c, const Line& line, size_t capacity) {
        const std::string& kind = line.tokens[0].text;
        int n = line.number;
        // Source lines count from 1, so 0 means unset and only the first contents line is kept.
        if (c.firstLine == 0) {
            c.firstLine = n;
        }
        if (kind == "bytes" || kind == "levels") {
            bool levels = kind == "levels";
            // Capacity is tested before each value, so the list never grows past it and the error
            // names the line holding the first extra value.
            for (size_t i = 1; i < line.tokens.size(); ++i) {
                if (c.list.size() == capacity) {
                    throw SourceError(n, "more bytes listed than the " + std::to_string(capacity) +
                                             " that fit");
                }
                // Levels 0..255 are shifted to signed bytes: level 0 gives -128, level 128 gives
                // 0, level 255 gives 127. Bytes are read as -128..127 directly.
                long v = levels ? integerIn(line.tokens[i].text, 0, 255, n, "a level") - 128
                                : integerIn(line.tokens[i].text, -128, 127, n, "a byte");
                c.list.push_back(int(v));
            }
            return;
        }
        if (!waveKindKnown(kind)) {
            throw SourceError(n, "unknown generator " + q(kind) +
                                     " (sine, triangle, saw, square, noise, ramp, env, "
                                     "bytes, levels)");
        }
        if (c.layers.size() == kMostLayers) {
            throw SourceError(n, "more than " + std::to_string(kMostLayers) +
                                     " generator lines in one table or sample");
        }
        WaveLayer layer;
        layer.kind = kind;
        std::vector<std::string> words;
        for (size_t i = 1; i < line.tokens.size(); ++i) {
            words.push_back(line.tokens[i].text);
        }
        // readWaveLayer returns an empty string on success; any other text is the message for this
        // line.
        const std::string problem = readWaveLayer(words, layer);
        if (!problem.empty()) {
            throw SourceError(n, problem);
        }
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
            // Example: a length of 100 is accepted and 101 is rejected.
            if (ins.length % 2) {
                throw SourceError(n, "the sample length must be even (it is stored in words)");
            }
            ins.lengthLine = n;
        } else if (word == "loop") {
            // "loop off" restores the values a new instrument starts with, which mean no loop.
            if (line.tokens.size() == 2 && line.tokens[1].text == "off") {
                ins.loopStart = 0;
                ins.loopLength = 2;
                return;
            }
            expectCount(line, 3, "loop START LENGTH (bytes) or loop off");
            // Start and length are only range-checked here. Nothing on this line compares them
            // with the sample length.
            ins.loopStart = integerIn(line.tokens[1].text, 0, 65535, n, "the loop start");
            ins.loopLength = integerIn(line.tokens[2].text, 0, 65534, n, "the loop length");
            if (ins.loopLength % 2) {
                throw SourceError(n, "the loop length must be even (it is stored in words)");
            }
        } else if (word == "volume") {
            expectCount(line, 2, "volume 0..64");
            // A sample's volume stops at 64; a synth's volume line takes 0..255.
            ins.volume = integerIn(line.tokens[1].text, 0, 64, n, "the volume");
        } else if (word == "title") {
            if (line.tokens.size() != 2 || !line.tokens[1].quoted) {
                throw SourceError(n, "expected: title \"TEXT\"");
            }
            if (line.tokens[1].text.size() > kSampleNameSize) {
                throw SourceError(n, "the title has " + std::to_string(line.tokens[1].text.size()) +
                                         " bytes; at most 24 fit");
            }
            ins.title = line.tokens[1].text;
            ins.titleSet = true;
        } else {
            // Any other word is read as a contents line, so an unknown word is reported as an
            // unknown generator.
            contentsLine(ins.contents, line, kMostSampleBytes);
        }
    }

    // key=value options after the leading words of a synth line.
    void options(const Line& line, size_t from,
                 const std::map<std::string, std::pair<long*, std::pair<long, long>>>& keys,
                 long* mode) {
        // Each token is split at its first '='. A key given twice keeps its last value. "mode" is
        // accepted only when the caller passes `mode`, and its value may be off, once or loop.
        for (size_t i = from; i < line.tokens.size(); ++i) {
            const std::string& t = line.tokens[i].text;
            size_t eq = t.find('=');
            if (eq == std::string::npos) {
                throw SourceError(line.number, "expected key=value, not " + q(t));
            }
            std::string key = t.substr(0, eq), value = t.substr(eq + 1);
            if (key == "mode" && mode) {
                *mode = parseMode(value, line.number);
                continue;
            }
            auto it = keys.find(key);
            if (it == keys.end()) {
                throw SourceError(line.number,
                                  "unknown setting " + q(key) + " for " + q(line.tokens[0].text));
            }
            *it->second.first = integerIn(value, it->second.second.first, it->second.second.second,
                                          line.number, q(key));
        }
    }

    // The whole modulator is reset first, so a second "lfo" line replaces the first rather than
    // merging with it. The defaults are length 64, speed 1, depth 1, delay 0 and the caller's
    // mode.
    void modulator(ModulatorDef& m, const Line& line, long defaultMode, bool hasDelay,
                   bool hasDepth) {
        if (line.tokens.size() < 2) {
            throw SourceError(line.number, q(line.tokens[0].text) + " needs a table");
        }
        m = ModulatorDef{};
        m.present = true;
        m.length = 64;
        m.speed = 1;
        m.depth = 1;
        m.line = line.number;
        m.mode = defaultMode;
        m.table = makeRef(line.tokens[1].text, line.number, 255, "a table");
        // All four modulators take length 0..65535 and speed 0..255. Delay and depth are offered
        // only where the caller allows them.
        std::map<std::string, std::pair<long*, std::pair<long, long>>> keys = {
            {"length", {&m.length, {0, 65535}}}, {"speed", {&m.speed, {0, 255}}}};
        if (hasDelay) {
            keys["delay"] = {&m.delay, {0, 255}};
        }
        if (hasDepth) {
            keys["depth"] = {&m.depth, {0, 255}};
        }
        options(line, 2, keys, &m.mode);
    }

    void synthLine(const Line& line) {
        InstrumentDef& ins = song.instruments.back();
        const std::string& word = line.tokens[0].text;
        int n = line.number;
        // The table is a name or a number 0..255. Without length=, the current length stays: 32 in
        // a new instrument, or whatever an earlier wave line set.
        if (word == "wave") {
            if (line.tokens.size() < 2) {
                throw SourceError(n, "expected: wave TABLE [length=BYTES]");
            }
            ins.wave = makeRef(line.tokens[1].text, n, 255, "a table");
            ins.waveSet = true;
            options(line, 2, {{"length", {&ins.waveLength, {2, 65534}}}}, nullptr);
            if (ins.waveLength % 2) {
                throw SourceError(n, "the wave length must be even (it is stored in words)");
            }
        } else if (word == "volume") {
            expectCount(line, 2, "volume 0..255");
            ins.volume = integerIn(line.tokens[1].text, 0, 255, n, "the volume");
        } else if (word == "adsr") {
            // adsr starts in once with no delay or depth. lfo starts in loop with both, eg in once
            // with delay, and mod in loop with delay.
            modulator(ins.adsr, line, 1, false, false);
        } else if (word == "lfo") {
            modulator(ins.lfo, line, 2, true, true);
        } else if (word == "eg") {
            modulator(ins.eg, line, 1, true, false);
        } else if (word == "mod") {
            modulator(ins.mod, line, 2, true, false);
        } else if (word == "fx") {
            if (line.tokens.size() < 2) {
                throw SourceError(n, "expected: fx TYPE [param=N] [delay=N]");
            }
            // fxParam and fxDelay are not reset, so a later fx line keeps any values it does not
            // restate.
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

    // One line may hold several rows separated by '|', as in "C-3 lead | --- | D-3". A leading,
    // trailing or doubled '|' makes an empty row, which is an error.
    void patternLine(const Line& line) {
        PatternDef& p = song.patterns.back();
        std::vector<Token> cells;
        auto flush = [&] {
            if (cells.empty()) {
                throw SourceError(line.number, "empty row between '|'");
            }
            row(p, cells, line.number);
            cells.clear();
        };
        for (const Token& t : line.tokens) {
            if (t.text == "|" && !t.quoted) {
                flush();
            } else {
                cells.push_back(t);
            }
        }
        flush();
    }

    void row(PatternDef& p, std::vector<Token> cells, int n) {
        long repeat = 1;
        // A last cell "*N" (N 1..16) repeats the row. It must follow another cell, so a lone "*4"
        // is read as a note and rejected.
        if (cells.size() > 1 && cells.back().text.size() > 1 && cells.back().text[0] == '*') {
            repeat = integerIn(cells.back().text.substr(1), 1, kPatternRows, n, "a row repeat");
            cells.pop_back();
        }
        if (cells.size() > 3) {
            throw SourceError(n, "a row is NOTE [INSTRUMENT [EFFECT]] [*COUNT]; found " +
                                     q(cells[3].text) + " after the effect");
        }
        RowDef r;
        r.line = n;
        const std::string& note = cells[0].text;
        if (!isNone(note)) {
            auto v = noteNumber(note);
            // B-2 gets its own message because noteNumber returns nothing for it, just as for text
            // that is no note at all.
            if (!v && note.size() == 3 &&
                std::toupper(static_cast<unsigned char>(note[0])) == 'B' && note[1] == '-' &&
                note[2] == '2') {
                throw SourceError(n, "B-2 cannot be played: its number is 0, which means no note");
            }
            if (!v) {
                throw SourceError(n, "unknown note " + q(note));
            }
            r.note = std::int16_t(*v);
            r.rawNote = note[0] == 'n';
        }
        if (cells.size() > 1 && !isNone(cells[1].text)) {
            r.hasInstrument = true;
            // An instrument number 0..kInstrumentCount is stored as written. A name is interned in
            // rowNames for the resolver to look up.
            const Ref ref = makeRef(cells[1].text, n, kInstrumentCount, "an instrument");
            if (ref.name.empty()) {
                r.instrument = std::uint8_t(ref.number);
            } else {
                r.instrumentName = rowName(ref.name);
            }
        }
        if (cells.size() > 2) {
            effect(r, cells[2].text, n);
        }
        // The whole repeat is checked before any copy is pushed, so an overflowing row adds
        // nothing.
        if (p.rows.size() + size_t(repeat) > kPatternRows) {
            throw SourceError(n, "pattern " + q(p.name) + " has more than 16 rows");
        }
        for (long i = 0; i < repeat; ++i) {
            p.rows.push_back(r);
        }
    }

    void effect(RowDef& r, const std::string& text, int n) {
        if (isNone(text)) {
            return;
        }
        // For three hex digits, the first is the effect and the other two the parameter: "1A0"
        // gives effect 1 with parameter 0xA0 (160). Names such as "arp" fail this because their
        // second letter is not hex.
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
        for (const EffectName& e : kEffectNames) {
            if (name == e.name) {
                found = e;
            }
        }
        // "eN" with N in 0..15 selects effect N. It keeps found's defaults: a value is needed and
        // may be 0..255.
        if (found.effect < 0 && name.size() >= 2 && name[0] == 'e') {
            const base::Number<std::int64_t> number = base::readInteger(name.substr(1), 0, 15);
            if (number.ok()) {
                found.effect = int(number.value);
            }
        }
        if (found.effect < 0) {
            throw SourceError(n, "unknown effect " + q(text));
        }
        r.effect = std::uint8_t(found.effect);
        if (colon == std::string::npos) {
            if (found.needsValue) {
                throw SourceError(n, "effect " + q(name) + " needs a value (" + name + ":VALUE)");
            }
            return;
        }
        // For jump, a name value is a step label, interned like an instrument name; a number stays
        // a plain 0..255 parameter.
        if (found.effect == 7 && isName(value)) {
            r.jumpLabel = rowName(value);
            return;
        }
        long v = integerIn(value, found.low, found.high, n, "the value of " + q(name));
        // A signed value becomes its byte: slide:-56 stores 200, the same as slide:200 would.
        r.param = std::uint8_t(v & 0xFF);
    }

    void stepsLine(const Line& line) {
        int n = line.number;
        std::vector<Token> tokens = line.tokens;
        size_t first = 0;
        const std::string& head = tokens[0].text;
        // "NAME:" labels the step this line adds, using its index; on a "*N" line that is the
        // first copy.
        if (!tokens[0].quoted && head.size() > 1 && head.back() == ':') {
            std::string label = head.substr(0, head.size() - 1);
            if (!isName(label)) {
                throw SourceError(n, q(label) + " is not a name for a label");
            }
            if (song.labels.count(label)) {
                throw SourceError(n, "label " + q(label) + " is already defined on line " +
                                         std::to_string(song.labels[label].second));
            }
            song.labels[label] = {int(song.steps.size()), n};
            first = 1;
        }
        long repeat = 1;
        // "*N" needs a token before it besides the label, so it is never taken as the step itself.
        if (tokens.size() > first + 1 && tokens.back().text.size() > 1 &&
            tokens.back().text[0] == '*') {
            repeat = integerIn(tokens.back().text.substr(1), 1, kMostSteps, n, "a step repeat");
            tokens.pop_back();
        }
        // Example: a line holding only "intro:" has a label and no step.
        if (first == tokens.size()) {
            throw SourceError(n, "a label needs a step on its line");
        }
        StepDef s;
        s.line = n;
        int voice = 0;
        std::vector<std::string> entry;
        auto flush = [&] {
            // The check comes before the store, so a fifth entry is reported and never written
            // past the four voices.
            if (voice >= 4) {
                throw SourceError(n, "a step has four entries, one per voice; found more");
            }
            if (entry.empty()) {
                throw SourceError(n, "voice " + std::to_string(voice) + " has no pattern");
            }
            s.voices[voice] = stepEntry(entry, n);
            ++voice;
            entry.clear();
        };
        for (size_t i = first; i < tokens.size(); ++i) {
            if (tokens[i].text == "|" && !tokens[i].quoted) {
                flush();
            } else {
                entry.push_back(tokens[i].text);
            }
        }
        flush();
        if (voice != 4) {
            throw SourceError(n, "a step has four entries, one per voice, separated by '|'; "
                                 "found " +
                                     std::to_string(voice));
        }
        // All copies count toward the limit. With 65530 steps already read, a "*10" line fails.
        if (long(song.steps.size()) + repeat > kMostSteps) {
            throw SourceError(n, "more than 65535 steps");
        }
        for (long i = 0; i < repeat; ++i) {
            song.steps.push_back(s);
        }
    }

    StepEntry stepEntry(const std::vector<std::string>& words, int n) {
        StepEntry e;
        e.pattern = makeRef(words[0], n, kMostPatterns, "a pattern");
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            // "i+N" or "i-N" sets the sound transpose, and "+N" or "-N" the note transpose, each
            // -128..127. "bass +12 i-1" gives pattern bass, note +12 and sound -1; a repeated kind
            // keeps the last value.
            if (w.size() > 2 && (w[0] == 'i' || w[0] == 'I') && (w[1] == '+' || w[1] == '-')) {
                e.soundTranspose = int(integerIn(w.substr(1), -128, 127, n, "a sound transpose"));
            } else if (w[0] == '+' || w[0] == '-') {
                e.noteTranspose = int(integerIn(w, -128, 127, n, "a note transpose"));
            } else {
                throw SourceError(n, "after the pattern, expected +N / -N (note transpose) or "
                                     "i+N / i-N (sound transpose), not " +
                                         q(w));
            }
        }
        return e;
    }

    // The first use appends the name to song.rowNames; later uses get the same index. "lead",
    // "bass", "lead" gives 0, 1, 0. Instrument names and jump labels share one list.
    int rowName(const std::string& name) {
        const auto [it, added] = rowNameIds_.emplace(name, int(song.rowNames.size()));
        if (added) {
            song.rowNames.push_back(name);
        }
        return it->second;
    }

    Block block_ = Block::None;
    std::string blockWhat_;
    int blockLine_ = 0;
    std::unordered_map<std::string, int> rowNameIds_;
};

} // namespace

// Reads the whole source in one pass. The first SourceError stops it and reaches the caller with
// its line.
SongDef parseSong(std::string_view source) {
    Parser parser;
    parser.parse(source);
    return std::move(parser.song);
}

} // namespace songc

// Part of the compiler's public interface (song_compiler.h).
std::optional<int> noteNumber(std::string_view text) {
    // "n" followed by a number, decimal or hex, in -128..127 and not 0, is a raw note number:
    // "n-40" gives -40.
    if (text.size() >= 2 && text[0] == 'n') {
        const base::Number<std::int64_t> v =
            base::readInteger(text.substr(1), -128, 127, base::Radix::DecimalOrHex);
        if (!v.ok() || v.value == 0) {
            return std::nullopt;
        }
        return int(v.value);
    }
    // Any other note is exactly three characters: a letter, '#' or '-', and an octave digit.
    if (text.size() != 3) {
        return std::nullopt;
    }
    // Semitones above C for each letter, indexed from 'A'.
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') {
        return std::nullopt;
    }
    int semitone = semitones[letter - 'A'];
    if (text[1] == '#') {
        // E# and B# are rejected; every other letter may take '#'.
        if (letter == 'E' || letter == 'B') {
            return std::nullopt;
        }
        ++semitone;
    } else if (text[1] != '-') {
        return std::nullopt;
    }
    if (text[2] < '0' || text[2] > '6') {
        return std::nullopt;
    }
    // Worked: C-3 gives 0*12+0+1 = 1, D#4 gives 12+3+1 = 16, C-0 gives -36+0+1 = -35, and B-6
    // gives 36+11+1 = 48.
    int number = (text[2] - '0' - 3) * 12 + semitone + 1;
    // B-2 would be note 0, which a pattern cell reads as "no note".
    if (number == 0) {
        return std::nullopt;
    }
    return number;
}

// The song module: a byte image holding the song name, fifteen instrument
// records, the step table, the patterns, the synth tables and the sample data
// (the byte layout is in music/module_layout.h).
//
// SongModule wraps an image it does not own. load() brings older images up to
// date in place ("QXRV" retag, "V.2" synth records rewritten as "V.3"), turns
// the stored signed table and sample bytes into unsigned ones (128 = centre)
// exactly once, and locates the sections. Whoever owns the song loads it
// once (the music start, a tool, a test); the player plays it as loaded. A
// second load leaves the image as the first one left it.
//
// The image may come from a file, so every section is checked against the
// image size before anything is changed, and the read helpers below never
// reach outside the image or the synth-table area whatever the module says.
// The "already flipped" flag lives in this object, not in the image: a second
// SongModule over an image that another one has loaded would flip it back, so
// each SongModule needs its own copy of the stored bytes (the bytes in the
// executable are read-only anyway).
// Single-threaded: the window thread loads, the music worker only reads.
#pragma once

#include "music/module_layout.h"

#include <cstddef>
#include <cstdint>

// Results of SongModule::load(). The refusals of an image that is too short
// for what it declares start at 4 so that they never collide with the player
// start's own results (2: no audio output, 3: no timer or worker).
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadNotV3 = 1;         // not a "V.3" module after retag and conversion
inline constexpr int kLoadShortHeader = 4;   // too small for the header and the 15 records
inline constexpr int kLoadShortSteps = 5;    // the step table runs past the end of the image
inline constexpr int kLoadShortPatterns = 6; // the patterns run past the end
inline constexpr int kLoadShortTables = 7;   // the synth tables run past the end
inline constexpr int kLoadShortSamples = 8;  // the sample data runs past the end
// A short English description of a load result, for messages ("sample data
// runs past the end of the module").
const char* loadResultText(int result);

class Instrument {
  public:
    std::uint8_t isSynth = 0;

    // Sample instrument.
    char name[kSampleNameSize] = {};
    std::uint16_t length = 0;     // bytes
    std::uint16_t loopStart = 0;  // as stored (bytes)
    std::uint16_t loopLength = 0; // bytes
    std::uint16_t volume = 0;
    std::uint8_t* data = nullptr; // into the sample area of the image

    // Synth instrument.
    SynthSettings synth = {};
    // synthTables + waveformTable * 64; null when the table number is not
    // below the synth-table count (the instrument then sounds silent).
    std::uint8_t* waveform = nullptr;
};

class SongModule {
  public:
    // `image` holds `size` bytes; it is modified in place by load() and is
    // never freed here.
    SongModule(std::uint8_t* image, std::size_t size);
    SongModule(const SongModule&) = delete;
    SongModule& operator=(const SongModule&) = delete;

    // One of the kLoad* results. On any result other than kLoadOk the
    // pointers, counts and instruments stay as they were and the image is
    // unchanged (the name is copied as soon as the header can be read).
    int load();

    // Pattern number (1-based) of the step-table entry (step, voice); 0 when
    // step is not below the step count or voice is above 3.
    std::uint16_t patternAt(std::uint16_t step, std::uint16_t voice) const;
    // Sound transpose and note transpose of that entry; 0 outside the table.
    std::int8_t soundTransposeAt(std::uint16_t step, std::uint16_t voice) const;
    std::int8_t noteTransposeAt(std::uint16_t step, std::uint16_t voice) const;
    // The three bytes of row `row` (0..15) of pattern `pattern` (1..P). A
    // pattern number of 0 or above P, or a row above 15, gives an empty
    // cell (all zero): no note, no instrument, effect 0, parameter 0.
    void patternCell(std::uint16_t pattern, int row, std::uint8_t cell[kRowSize]) const;

    // Byte `position` of synth table `table` as stored after loading. A
    // position beyond 63 reads on into the following tables; a byte beyond
    // the whole synth-table area reads as 128, the centre level.
    std::uint8_t tableByte(std::uint8_t table, std::uint32_t position) const {
        std::uint32_t offset = std::uint32_t(table) * kSynthTableSize + position;
        return offset < tableAreaSize_ ? synthTables[offset] : 128;
    }

    // The image bytes from `p` to the end of the image (0 when p lies outside).
    std::size_t bytesFrom(const std::uint8_t* p) const;

    // The instrument record for number 1..15, or null: the one way to read
    // an instrument (its kind, sample or synth settings and waveform).
    const Instrument* instrument(std::int16_t number) const {
        return number < 1 || number > kInstrumentCount ? nullptr : &instruments_[number - 1];
    }

    std::uint8_t* image;
    std::uint8_t* stepTable = nullptr;
    std::uint8_t* patterns = nullptr;
    std::uint8_t* synthTables = nullptr;
    std::uint8_t* samples = nullptr;
    char name[kNameSize + 1] = {};
    std::uint16_t stepCount = 0;
    std::uint16_t synthTableCount = 0;
    std::uint8_t loaded = 0;

    std::size_t imageSize() const { return size_; }
    std::uint16_t patternCount() const { return patternCount_; }

  private:
    Instrument instruments_[kInstrumentCount];
    std::size_t size_;
    std::uint16_t patternCount_ = 0;
    std::uint32_t tableAreaSize_ = 0; // synthTableCount * 64
};

// The sequencer and the synth engine: one tick() per 882-frame chunk (50 per
// second of audio) reads the song's steps and patterns and steers the four
// mixer channels, voice v driving channel v.
//
// renderChunk() is the one way music is made: one tick, then one chunk mixed
// and handed to the mixer's output. The music worker calls it for every chunk
// it writes into the device's ring, and the offline render, the benchmark and
// the fuzz target call it too, so they all hear the same bytes.
//
// A sequencer reads its song and drives its own mixer; it knows no device,
// no thread and no clock. Whoever owns it calls it from one thread at a time.
#pragma once

#include "music/mixer.h"
#include "music/song_module.h"

#include <cstdint>

// Period of a note (-35..48) from the period table. Notes outside the table
// take the nearest end: below -35 the period of -35, above 48 that of 48.
std::uint16_t periodOf(int note);
// Channel frequency of a period in Hz: 3506176 / period truncated to 16 bits;
// period 0 gives 0.
std::int32_t frequencyOf(std::uint16_t period);

struct Voice {
    std::int8_t note;        // 0 = none
    std::uint8_t instrument; // 1..15 valid
    std::uint16_t period;
    std::uint8_t effect; // of the last row
    std::uint8_t param;
    std::int8_t slide;     // added to the period every tick
    std::uint8_t arpeggio; // persistent arpeggio parameter
    std::uint8_t vibrato;  // persistent vibrato divisor, 0 = off
    std::uint8_t volume;   // note volume
    std::uint16_t adsrPosition;
    std::uint16_t egPosition;
    std::uint16_t modPosition;
    std::uint16_t lfoPosition;
    std::uint8_t adsrCountdown;
    std::uint8_t egCountdown;
    std::uint8_t modCountdown;
    std::uint8_t lfoCountdown;
    std::uint8_t fxCountdown;
    std::uint8_t adsrMode;
    std::uint8_t lfoMode;
    std::uint8_t egMode;
    std::uint8_t modMode;
    std::uint8_t fxType;
    std::uint8_t trigger; // this row starts the note on the mixer
    std::uint8_t newNote; // this row carried a note whose frequency must be set
};

inline constexpr int kVoices = 4;
inline constexpr int kWaveformBufferSize = 32;

class Sequencer {
  public:
    // `song` must be loaded before the first tick and outlive the sequencer.
    Sequencer(const SongModule& song, bool stereo);
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Opens the mixer with one channel per voice and sets the start pans (0
    // left, 1 right, 2 right, 3 left). Anything open before is released.
    void open();
    // Releases the mixer's channels; safe to repeat.
    void close();

    // Advances by one tick. True when the tick read a new row.
    bool tick();
    // The same tick without the per-tick effects: only the row clock runs, and
    // the rows it reads. For a dry run that follows the song's position and
    // nothing else; the voices then no longer sound as in a real run.
    bool countTick();
    // One tick, then one chunk mixed and submitted to the mixer's output.
    void renderChunk();

    Mixer& mixer() { return mixer_; }
    const Mixer& mixer() const { return mixer_; }
    bool stereo() const { return stereo_; }
    const Voice& voice(int v) const { return voices_[v]; }
    const std::uint8_t* waveformBuffer(int v) const { return waveformBuffers_[v]; }
    std::int32_t row() const { return row_; }
    std::int32_t step() const { return step_; }
    std::int16_t speed() const { return speed_; }
    std::int16_t tickCounter() const { return tickCounter_; }

  private:
    void perTickEffects();
    void readRow();
    void triggerNotes();
    void applyRowEffect(int v);
    void arpeggio(int v, std::uint8_t value);
    void slide(int v);
    void vibrato(int v);
    void synthSetup(int v);
    bool synthModulators(int v); // true when the voice's tick work ended (MOD stepped)
    void loadWaveform(int v, std::uint8_t table);
    void setVoiceFrequency(int v, std::uint16_t period);

    const SongModule& song_;
    Mixer mixer_;
    bool stereo_;
    std::int32_t row_ = 0;
    std::int32_t step_ = 0;
    std::int32_t jumpTarget_ = -1;
    std::int16_t speed_ = 6;
    std::int16_t tickCounter_ = -16; // the first row is read on the 22nd tick
    std::uint16_t arpeggioPhase_ = 0;
    std::uint16_t vibratoPhase_ = 0;
    Voice voices_[kVoices] = {};
    std::uint8_t waveformBuffers_[kVoices][kWaveformBufferSize] = {};
};

// How long a loaded song plays before it repeats. A sequencer over the song
// runs its row clock, tick by tick, with nothing mixed: the per-tick effects
// only bend pitch, volume and waveform and never move the song, so they are
// left out. It stops when a step is entered for the second time with the same
// speed, since from there on everything repeats.
struct SongLength {
    std::uint32_t steps = 0;    // steps played before the song repeats
    std::uint64_t ticks = 0;    // ticks from the first row read until the repeat
    std::uint32_t loopStep = 0; // the step the song goes on with after that
    std::uint64_t leadIn = 0;   // ticks before the first row is read
};
SongLength songLength(const SongModule& song);

// The sequencer and the synth engine: one tick() per 882-frame chunk (50 per
// second of audio) reads the song's steps and patterns and steers the four
// mixer channels, voice v driving channel v.
//
// prepare() does the part of the player start that needs no thread: it loads
// the song, opens the owned mixer with four channels (and, for a player made
// with an AudioSystem, the output device and its ring) and sets the start
// pans (0 left, 1 right, 2 right, 3 left). After it, an offline render is
// "tick(), then mixer()->mixChunk()" repeated, exactly what the music worker
// does.
//
// start() goes on from there: a 10 ms periodic timer sets an auto-reset event
// and a worker thread, at real-time priority where permitted, runs the player
// step over and over: wait for the timer event (10 ms at most), one tick, one
// chunk mixed and written into the ring, which waits for room. The ring's
// free space, not the timer, sets the pace: 50 ticks per second of audio.
//
// Thread rules: construction, prepare(), start(), stop() and destruction run
// on the controlling thread (the window thread). Between start() and stop()
// only the worker touches the sequencer and the mixer. Every wait of the
// worker also ends on the stop request, so stop() joins it promptly even when
// the device has stalled.
#pragma once

#include "music/mixer.h"
#include "music/song_module.h"
#include "music/worker_thread.h"
#include "platform/audio_device.h"

#include <cstdint>
#include <memory>

// Result of prepare() besides the kLoad* codes of SongModule::load(); the same
// number the player start uses when the audio output cannot be opened.
inline constexpr int kPrepareMixerFailed = 2;
// Result of start() when there is no mixer, or the timer event, the periodic
// timer or the worker thread cannot be made.
inline constexpr int kStartTimerFailed = 3;
// The periodic timer's period and the longest wait for its event.
inline constexpr int kTimerPeriodMs = 10;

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

class TunePlayer : public WorkerThread {
  public:
    // `audio`, when given, provides the output device and the periodic timer
    // and must outlive the player; without it the mixer renders to its bound
    // output and the timer is the system's own.
    TunePlayer(SongModule* song, void* window, bool stereo, platform::AudioSystem* audio = nullptr);
    // Stops the player first.
    ~TunePlayer() override;
    TunePlayer(const TunePlayer&) = delete;
    TunePlayer& operator=(const TunePlayer&) = delete;

    // Loads the song, opens the mixer (4 channels) and sets the start pans.
    // 0 on success, a kLoad* code when the song does not load, or
    // kPrepareMixerFailed.
    int prepare();
    // prepare(), then the timer event, the periodic timer and the worker.
    // 0 when playing; 1 (or another kLoad* code) when the song does not load;
    // 2 when the audio device or its ring cannot be opened; 3 when the timer
    // event or the timer cannot be made. What was made before a failure stays
    // until stop() or destruction.
    int start();
    // Ends the worker (joined), the timer and its event, and closes the
    // mixer. Safe to repeat; returns 0. The player is not started again.
    int stop();
    // Advances the sequencer by one tick.
    void tick();

    Mixer* mixer() { return mixer_.get(); }
    void* window() const { return window_; }
    const Voice& voice(int v) const { return voices_[v]; }
    const std::uint8_t* waveformBuffer(int v) const { return waveformBuffers_[v]; }
    std::int32_t row() const { return row_; }
    std::int32_t step() const { return step_; }
    std::int16_t speed() const { return speed_; }
    std::int16_t tickCounter() const { return tickCounter_; }

  protected:
    // The worker's step: wait for the timer (or the stop request), tick,
    // mix and write one chunk.
    void runStep() override;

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

    SongModule* song_;
    std::unique_ptr<Mixer> mixer_;
    void* window_;
    std::int32_t row_ = 0;
    std::int32_t step_ = 0;
    std::int32_t jumpTarget_ = -1;
    std::int16_t speed_ = 6;
    std::int16_t tickCounter_ = -16; // the first row is read on the 22nd tick
    std::uint16_t arpeggioPhase_ = 0;
    std::uint16_t vibratoPhase_ = 0;
    Voice voices_[kVoices] = {};
    std::uint8_t waveformBuffers_[kVoices][kWaveformBufferSize] = {};
    bool stereo_;
    platform::AudioSystem* audio_;
    std::unique_ptr<platform::PeriodicTimer> timer_;
    platform::EventHandle* timerEvent_ = nullptr;
};

// The music player: a worker thread that plays a song on the audio device.
//
// start() loads the song, opens the sequencer's mixer (four channels) and
// the device's ring (music/audio_stream.h), then starts a 10 ms periodic
// timer that sets an auto-reset event and a worker thread, at real-time
// priority where permitted. The worker's step, over and over: wait for the
// timer event (10 ms at most), then Sequencer::renderChunk(): one tick, one
// chunk mixed and written into the ring, which waits for room. The ring's
// free space, not the timer, sets the pace: 50 ticks per second of audio.
//
// Thread rules: construction, start(), stop() and destruction run on the
// controlling thread (the window thread). Between start() and stop() only the
// worker touches the sequencer, the mixer and the ring. Every wait of the
// worker also ends on the stop request, so stop() joins it promptly even when
// the device has stalled.
#pragma once

#include "music/audio_stream.h"
#include "music/sequencer.h"
#include "music/song_module.h"
#include "music/worker_thread.h"
#include "platform/audio_device.h"
#include "platform/threads.h"

#include <cstdint>
#include <memory>

// Results of start() besides the kLoad* codes of SongModule::load().
// The audio device or its ring could not be opened.
inline constexpr int kStartOpenFailed = 2;
// The timer event, the periodic timer or the worker could not be made, or
// the player was stopped before (a stopped player is not started again).
inline constexpr int kStartTimerFailed = 3;
// The periodic timer's period and the longest wait for its event.
inline constexpr int kTimerPeriodMs = 10;

class TunePlayer : public WorkerThread {
  public:
    // `song` (loaded by start()) and `audio`, which provides the output
    // device and the periodic timer, must outlive the player.
    TunePlayer(SongModule* song, bool stereo, platform::AudioSystem& audio);
    // Stops the player first.
    ~TunePlayer() override;
    TunePlayer(const TunePlayer&) = delete;
    TunePlayer& operator=(const TunePlayer&) = delete;

    // 0 once the worker plays (and for a player already playing); a kLoad*
    // code when the song does not load; kStartOpenFailed; kStartTimerFailed.
    // What was made before a failure stays until stop() or destruction.
    int start();
    // Ends the worker (joined), the timer and its event, and closes the ring
    // and the mixer. Safe to repeat; returns 0. The player is not started
    // again.
    int stop();

    // Times the device ran out of fresh bytes, over every ring the player
    // has opened.
    std::uint64_t underruns() const { return stream_.underruns(); }

  protected:
    // The worker's step: wait for the timer (or the stop request), then one
    // chunk.
    void runStep() override;

  private:
    SongModule* song_;
    Sequencer sequencer_;
    AudioStream stream_;
    platform::AudioSystem& audio_;
    std::unique_ptr<platform::PeriodicTimer> timer_;
    platform::EventHandle* timerEvent_ = nullptr;
};

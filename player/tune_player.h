// The music player: plays a loaded song on the audio output.
//
// open() opens the sequencer's mixer (four channels) and the output's ring
// (player/audio_stream.h). pump() is the player's step and never waits: it
// renders chunks (Sequencer::renderChunk(): one tick, one chunk mixed and
// written into the ring) while the ring has room for one, and returns. A
// driver without threads (an audio callback, a timer) calls it directly.
// start() is open() plus the desktop's driver: a 10 ms periodic timer that
// sets an auto-reset event and a worker thread, at real-time priority where
// permitted, whose step waits for the timer event (10 ms at most) and pumps.
// The ring's free space, not the timer, sets the pace: 50 ticks per second of
// audio.
//
// Thread rules: construction, open(), start(), stop() and destruction run on
// the controlling thread (the window thread). Between start() and stop() only
// the worker touches the sequencer, the mixer and the ring; without a worker,
// pump() runs on one thread at a time. Every wait of the worker also ends on
// the stop request, so stop() joins it promptly even when the device has
// stalled.
#pragma once

#include "music/sequencer.h"
#include "music/song_module.h"
#include "platform/audio_device.h"
#include "platform/threads.h"
#include "player/audio_stream.h"
#include "player/worker_thread.h"

#include <cstdint>
#include <memory>

// Results of open() and start() besides kLoadNotV3 (the song was not loaded).
// The audio output could not be opened.
inline constexpr int kStartOpenFailed = 2;
// The timer event, the periodic timer or the worker could not be made, or
// the player was stopped before (a stopped player is not started again).
inline constexpr int kStartTimerFailed = 3;
// The periodic timer's period and the longest wait for its event.
inline constexpr int kTimerPeriodMs = 10;

class TunePlayer {
  public:
    // `song`, loaded by its owner, and `audio`, which provides the output and
    // the periodic timer, must outlive the player.
    TunePlayer(const SongModule& song, bool stereo, platform::AudioSystem& audio);
    // Stops the player first.
    ~TunePlayer();
    TunePlayer(const TunePlayer&) = delete;
    TunePlayer& operator=(const TunePlayer&) = delete;

    // Opens the mixer and the output, with no worker: 0, kLoadNotV3 when the
    // song was never loaded, or kStartOpenFailed.
    int open();
    // open(), then the timer and the worker. 0 once the worker plays (and for
    // a player already playing); kLoadNotV3; kStartOpenFailed;
    // kStartTimerFailed. What was made before a failure stays until stop()
    // or destruction.
    int start();
    // Ends the worker (joined), the timer and its event, and closes the ring
    // and the mixer. Safe to repeat; returns 0. The player is not started
    // again.
    int stop();

    // Renders and writes chunks while the ring has room for one more; never
    // waits. Returns the number of chunks written (0 when the ring is full or
    // not open), at most one ring's worth.
    int pump();

    bool running() const { return worker_.running(); }
    // Times the device ran out of fresh bytes, over every ring the player
    // has opened.
    std::uint64_t underruns() const { return stream_.underruns(); }

  private:
    // The worker's step: wait for the timer (or the stop request), then pump.
    void workerStep();

    const SongModule& song_;
    Sequencer sequencer_;
    AudioStream stream_;
    platform::AudioSystem& audio_;
    std::unique_ptr<platform::PeriodicTimer> timer_;
    platform::EventHandle* timerEvent_ = nullptr;
    // Last: destroyed (stopped and joined) before what its step uses.
    WorkerThread worker_;
};

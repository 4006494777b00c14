#include "music/tune_player.h"

TunePlayer::TunePlayer(SongModule* song, bool stereo, platform::AudioSystem& audio)
    : song_(song), sequencer_(*song, stereo), stream_(audio), audio_(audio) {
    sequencer_.mixer().setOutput(&stream_);
    // The ring's wait for room ends on the player's stop.
    stream_.setStopEvent(stopEvent().handle());
}

TunePlayer::~TunePlayer() {
    stop();
}

int TunePlayer::start() {
    // A running player is left as it is: opening the mixer again would pull
    // the channels and the ring from under the worker.
    if (running())
        return 0;
    // The stop request is never withdrawn, so a worker started now would end
    // before its first step: refuse before anything is opened.
    if (stopEvent().wait(0))
        return kStartTimerFailed;
    const int loaded = song_->load();
    if (loaded != kLoadOk)
        return loaded;
    sequencer_.open();
    if (!stream_.open(sequencer_.stereo()))
        return kStartOpenFailed;
    // An event left by an earlier start that failed later on is used again.
    if (timerEvent_ == nullptr)
        timerEvent_ = platform::createEvent(false);
    if (timerEvent_ == nullptr)
        return kStartTimerFailed;
    timer_ = audio_.startTimer(kTimerPeriodMs, timerEvent_);
    if (!timer_)
        return kStartTimerFailed;
    if (!WorkerThread::start(false))
        return kStartTimerFailed;
    raisePriority();
    return 0;
}

int TunePlayer::stop() {
    WorkerThread::stop();
    timer_.reset();
    platform::closeEvent(timerEvent_);
    timerEvent_ = nullptr;
    stream_.close();
    sequencer_.close();
    return 0;
}

void TunePlayer::runStep() {
    // The timer paces an idle ring; once the ring is full its free space
    // paces the worker and this wait only bounds each step. A stop request
    // ends the wait at once.
    platform::EventHandle* events[2] = {stopEvent().handle(), timerEvent_};
    platform::waitEvents(events, 2, kTimerPeriodMs);
    if (stopEvent().wait(0))
        return;
    sequencer_.renderChunk();
}

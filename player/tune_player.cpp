#include "player/tune_player.h"

TunePlayer::TunePlayer(const SongModule& song, bool stereo, platform::AudioSystem& audio)
    : song_(song), sequencer_(song, stereo), stream_(audio), audio_(audio) {
    sequencer_.mixer().setOutput(&stream_);
    // The ring's wait for room ends on the player's stop.
    stream_.setStopEvent(worker_.stopEvent().handle());
}

TunePlayer::~TunePlayer() {
    stop();
}

int TunePlayer::open() {
    if (!song_.loaded) {
        return kLoadNotV3;
    }
    sequencer_.open();
    if (!stream_.open(sequencer_.stereo())) {
        return kStartOpenFailed;
    }
    return 0;
}

int TunePlayer::start() {
    // A running player is left as it is: opening the mixer again would pull
    // the channels and the ring from under the worker.
    if (running()) {
        return 0;
    }
    // The stop request is never withdrawn, so a worker started now would end
    // before its first step: refuse before anything is opened.
    if (worker_.stopEvent().wait(0)) {
        return kStartTimerFailed;
    }
    const int opened = open();
    if (opened != 0) {
        return opened;
    }
    // An event left by an earlier start that failed later on is used again.
    if (timerEvent_ == nullptr) {
        timerEvent_ = platform::createEvent(false);
    }
    if (timerEvent_ == nullptr) {
        return kStartTimerFailed;
    }
    timer_ = audio_.startTimer(kTimerPeriodMs, timerEvent_);
    if (!timer_) {
        return kStartTimerFailed;
    }
    if (!worker_.start([this] { workerStep(); })) {
        return kStartTimerFailed;
    }
    worker_.raisePriority();
    return 0;
}

int TunePlayer::stop() {
    worker_.stop();
    timer_.reset();
    platform::closeEvent(timerEvent_);
    timerEvent_ = nullptr;
    stream_.close();
    sequencer_.close();
    return 0;
}

int TunePlayer::pump() {
    const std::uint32_t chunkBytes = kChunkFrames * stream_.format().channels;
    // A ring holds fewer chunks than this, so a device that plays as fast as
    // it is written cannot keep the caller here.
    const int most = int(kRingSize / chunkBytes);
    int chunks = 0;
    while (chunks < most && stream_.hasRoomFor(chunkBytes)) {
        sequencer_.renderChunk();
        ++chunks;
    }
    return chunks;
}

void TunePlayer::workerStep() {
    // The timer paces the worker: once the ring is full, each step finds room
    // for at most a chunk or two. A stop request ends the wait at once.
    platform::EventHandle* events[2] = {worker_.stopEvent().handle(), timerEvent_};
    platform::waitEvents(events, 2, kTimerPeriodMs);
    if (worker_.stopEvent().wait(0)) {
        return;
    }
    pump();
}

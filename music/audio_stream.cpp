#include "music/audio_stream.h"

#include <cstring>

AudioStream::AudioStream(platform::AudioSystem& audio) : audio_(audio) {}

AudioStream::~AudioStream() {
    close();
}

bool AudioStream::open(bool stereo) {
    close();
    device_ = audio_.openDevice();

    const std::uint16_t channels = stereo ? 2 : 1;
    waveFormat_ = {};
    waveFormat_.formatTag = 1;
    waveFormat_.channels = channels;
    waveFormat_.samplesPerSecond = kMixRate;
    waveFormat_.averageBytesPerSecond = kMixRate * channels;
    waveFormat_.blockAlign = channels;
    waveFormat_.bitsPerSample = 8;
    waveFormat_.extraSize = 0;

    if (!device_) {
        close();
        return false;
    }
    const bool cooperative = device_->setCooperativeLevel(true);
    primary_ = device_->createPrimaryBuffer();
    if (!primary_) {
        // Granted to this program but with no way to set a format: the music
        // runs, unheard.
        if (cooperative)
            return true;
        close();
        return false;
    }
    primary_->setFormat(waveFormat_);
    primary_->play(false);
    if (!cooperative) {
        close();
        return false;
    }
    stream_ = device_->createStreamBuffer(waveFormat_, kRingSize);
    if (!stream_) {
        close();
        return false;
    }
    writeCursor_ = 0;
    platform::LockedRegions regions;
    const bool prefilled = stream_->lock(0, kRingSize, regions);
    if (prefilled) {
        std::memset(regions.first, 128, regions.firstBytes);
        stream_->unlock(regions);
    }
    stream_->setVolume(0);
    stream_->setFrequency(kMixRate);
    stream_->setPan(0);
    stream_->play(true);
    if (!prefilled) {
        close();
        return false;
    }
    return true;
}

void AudioStream::close() {
    if (primary_) {
        primary_->stop();
        primary_.reset();
    }
    if (stream_) {
        stream_->stop();
        pastUnderruns_ += stream_->underruns();
        stream_.reset();
    }
    device_.reset();
}

std::uint64_t AudioStream::underruns() const {
    return pastUnderruns_ + (stream_ ? stream_->underruns() : 0);
}

std::int64_t AudioStream::freeBytes() {
    std::uint32_t play = 0;
    if (!stream_->playCursor(play))
        return -1;
    // Equal cursors: the device has played everything written, the whole
    // ring is free.
    return play > writeCursor_ ? play - writeCursor_ : play + kRingSize - writeCursor_;
}

bool AudioStream::pollWaitStopped() {
    if (stopEvent_ == nullptr) {
        platform::sleepMs(kRingPollMs);
        return false;
    }
    return platform::waitEvent(stopEvent_, kRingPollMs);
}

void AudioStream::submit(const std::uint8_t* bytes, std::uint32_t count) {
    // A chunk that could never fit is refused rather than waited on forever.
    if (!stream_ || count == 0 || count >= kRingSize)
        return;
    // Strictly more than `count` free: a write that filled the ring to the
    // last byte would leave the cursors equal, and the next look would take
    // the full ring for an empty one and write over bytes not yet played.
    while (freeBytes() <= std::int64_t(count)) {
        if (pollWaitStopped())
            return;
    }
    platform::LockedRegions regions;
    if (stream_->lock(writeCursor_, count, regions)) {
        std::memcpy(regions.first, bytes, regions.firstBytes);
        if (regions.second != nullptr)
            std::memcpy(regions.second, bytes + regions.firstBytes, regions.secondBytes);
        stream_->unlock(regions);
    }
    // A failed lock loses this chunk only: the next one goes where it would
    // have gone anyway, so the music keeps its place against the device.
    writeCursor_ = (writeCursor_ + count) % kRingSize;
}

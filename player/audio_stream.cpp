#include "player/audio_stream.h"

#include <cstring>

AudioStream::AudioStream(platform::AudioSystem& audio) : audio_(audio) {}

AudioStream::~AudioStream() {
    close();
}

bool AudioStream::open(bool stereo) {
    close();
    format_.channels = stereo ? 2 : 1;
    format_.framesPerSecond = kMixRate;
    output_ = audio_.openOutput(format_, kRingSize);
    writeCursor_ = 0;
    return output_ != nullptr;
}

void AudioStream::close() {
    if (output_) {
        pastUnderruns_ += output_->underruns();
        output_.reset();
    }
}

std::uint64_t AudioStream::underruns() const {
    return pastUnderruns_ + (output_ ? output_->underruns() : 0);
}

std::int64_t AudioStream::freeBytes() {
    std::uint32_t play = 0;
    if (!output_->playCursor(play)) {
        return -1;
    }
    // Equal cursors: the device has played everything written, the whole
    // ring is free.
    return play > writeCursor_ ? play - writeCursor_ : play + kRingSize - writeCursor_;
}

bool AudioStream::hasRoomFor(std::uint32_t count) {
    // Strictly more than `count` free: a write that filled the ring to the
    // last byte would leave the cursors equal, and the next look would take
    // the full ring for an empty one and write over bytes not yet played.
    return output_ && count < kRingSize && freeBytes() > std::int64_t(count);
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
    if (!output_ || count == 0 || count >= kRingSize) {
        return;
    }
    while (!hasRoomFor(count)) {
        if (pollWaitStopped()) {
            return;
        }
    }
    platform::LockedRegions regions;
    if (output_->lock(writeCursor_, count, regions)) {
        std::memcpy(regions.first, bytes, regions.firstBytes);
        if (regions.second != nullptr) {
            std::memcpy(regions.second, bytes + regions.firstBytes, regions.secondBytes);
        }
        output_->unlock();
    }
    // A failed lock loses this chunk only: the next one goes where it would
    // have gone anyway, so the music keeps its place against the device.
    writeCursor_ = (writeCursor_ + count) % kRingSize;
}

#include "music/mixer.h"

#include "music/song_module.h"

#include <algorithm>
#include <cstring>

namespace {

// Output frames per source position at `frequency` Hz; anything below 1 Hz
// plays at 1 Hz.
double stepFor(std::int32_t frequency) {
    return double(kMixRate) / (frequency < 1 ? 1 : frequency);
}

// Trims a channel's source so that no position it can reach lies past the
// end of the song image. The fetch reads position 0 before it tests the end,
// so even an empty sample reads one byte; a loop may also reach beyond the
// sample (into later image bytes, which is how such modules always played),
// and a synth waveform may be longer than the tables. Only reads that would
// leave the image are cut: a loop is shortened to end with the image (or
// dropped when that leaves 2 bytes or less), a one-shot ends with the image,
// and a source with no image bytes left at all becomes silent (no data).
void fitToImage(const SongModule& song, MixChannel& c) {
    const std::size_t available = song.bytesFrom(c.data);
    const bool looping = c.loopLength > 2;
    std::size_t reach = looping
                            ? std::min<std::size_t>(std::size_t(c.loopStart) + c.loopLength, 65536)
                            : std::max<std::size_t>(c.length, 1);
    if (reach <= available) {
        return;
    }
    if (available == 0) {
        c.data = nullptr;
        return;
    }
    if (looping && c.loopStart < available && available - c.loopStart > 2) {
        c.loopLength = std::uint16_t(available - c.loopStart);
        return;
    }
    c.loopLength = looping ? 0 : c.loopLength;
    c.length = std::uint16_t(std::min<std::size_t>(c.length, available));
}

// Adds one channel's deviations from silence for a whole chunk to `sums`
// (the left or the right running sums, by the channel's routing). Reads the
// channel into locals and writes back once; this is the per-frame inner loop
// of the mixer, so it does no allocation, no division and no virtual call.
void mixChannel(MixChannel& c, std::int32_t* sums) {
    const std::uint8_t* data = c.data;
    const std::uint8_t* overlay = c.overlayData;
    const std::uint32_t overlayFirst = c.overlayFirst;
    const std::uint32_t overlayCount = c.overlayCount;
    const std::int64_t volume = c.volume;
    const double step = c.step;
    const std::uint32_t loopStart = c.loopStart;
    const std::uint32_t loopEnd = loopStart + c.loopLength;
    const bool looping = c.loopLength > 2;
    const std::uint32_t length = c.length;
    std::uint16_t position = c.position;
    double accumulator = c.accumulator;
    bool playing = true;

    for (int f = 0; f < kChunkFrames; ++f) {
        // The overlay window test as one unsigned compare; a count of 0
        // never matches.
        const std::uint32_t inWindow = std::uint32_t(position) - overlayFirst;
        const int s = inWindow < overlayCount ? overlay[inWindow] : data[position];
        // Volume shift rounds toward minus infinity; the result is taken as
        // an output byte, so only its low 8 bits count.
        sums[f] += std::int8_t(((s - 128) * volume) >> 6);
        accumulator += 1.0;
        if (accumulator >= step) {
            accumulator -= step;
            ++position;
            if (looping) {
                if (position >= loopEnd) {
                    position = std::uint16_t(loopStart);
                }
            } else if (position >= length) {
                playing = false;
                break;
            }
        }
    }
    c.position = position;
    c.accumulator = accumulator;
    c.playing = playing;
}

// Turns the summed deviations of a chunk into output bytes. Each output frame
// is (previous output + this frame's deviations) / channel count: the sums
// run on from frame to frame and are never clamped, so a loud chunk wraps in
// the stored 8-bit value.
template <typename Divide>
void finishChunk(const std::int32_t* sumL, const std::int32_t* sumR, bool stereo, std::uint8_t* out,
                 Divide divide) {
    std::int32_t l = 0;
    std::int32_t r = 0;
    if (stereo) {
        for (int f = 0; f < kChunkFrames; ++f) {
            l = divide(l + sumL[f]);
            r = divide(r + sumR[f]);
            out[2 * f] = std::uint8_t(l + 128);
            out[2 * f + 1] = std::uint8_t(r + 128);
        }
    } else {
        for (int f = 0; f < kChunkFrames; ++f) {
            l = divide(l + sumL[f]);
            out[f] = std::uint8_t(l + 128);
        }
    }
}

} // namespace

Mixer::Mixer(const SongModule* song) : song_(song) {}

Mixer::~Mixer() {
    close();
}

bool Mixer::open(std::int16_t count, bool stereo) {
    if (song_ == nullptr || count < 1) {
        return false;
    }
    close();
    channelCount_ = count;
    stereo_ = stereo;
    channels_ = std::make_unique<MixChannel[]>(std::size_t(count));
    mixBuffer_ = std::make_unique<std::uint8_t[]>(kMixBufferSize);
    std::memset(mixBuffer_.get(), 128, kMixBufferSize);
    return true;
}

void Mixer::close() {
    channels_.reset();
    mixBuffer_.reset();
    channelCount_ = 0;
}

MixChannel* Mixer::at(std::int16_t index) {
    if (index < 0 || index >= channelCount_ || !channels_) {
        return nullptr;
    }
    return &channels_[index];
}

const MixChannel* Mixer::channel(std::int16_t index) const {
    if (index < 0 || index >= channelCount_ || !channels_) {
        return nullptr;
    }
    return &channels_[index];
}

bool Mixer::trigger(std::int16_t channel, std::uint8_t instrument, std::int32_t frequency,
                    std::int32_t volume) {
    if (instrument == 0 || instrument > kInstrumentCount) {
        return false;
    }
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    const std::int32_t v = std::min(volume, 64);
    const Instrument& ins = *song_->instrument(instrument);
    if (ins.isSynth) {
        // The whole waveform loops.
        c->data = ins.waveform;
        c->length = ins.synth.waveformLength;
        c->loopStart = 0;
        c->loopLength = ins.synth.waveformLength;
    } else {
        // The sample's stored volume is not used here; the sequencer passes
        // the note volume.
        c->data = ins.data;
        c->length = ins.length;
        c->loopStart = ins.loopStart;
        c->loopLength = ins.loopLength;
    }
    fitToImage(*song_, *c);
    c->position = 0;
    c->accumulator = 0.0;
    c->overlayData = nullptr;
    c->overlayFirst = 0;
    c->overlayCount = 0;
    c->volume = v;
    c->step = stepFor(frequency);
    c->playing = true;
    return true;
}

bool Mixer::stop(std::int16_t channel) {
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    c->playing = false;
    return true;
}

bool Mixer::setPan(std::int16_t channel, std::int32_t pan) {
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    c->left = !(pan >= 0 && stereo_);
    return true;
}

bool Mixer::setFrequency(std::int16_t channel, std::int32_t frequency) {
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    c->step = stepFor(frequency);
    return true;
}

bool Mixer::setVolume(std::int16_t channel, std::int32_t volume) {
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    c->volume = std::min(volume, 64);
    return true;
}

bool Mixer::setOverlay(std::int16_t channel, std::uint8_t* data, std::uint16_t first,
                       std::uint16_t count) {
    MixChannel* c = at(channel);
    if (c == nullptr) {
        return false;
    }
    // An overlay without bytes would be read through a null pointer: it is
    // kept as no overlay at all.
    c->overlayData = data;
    c->overlayFirst = first;
    c->overlayCount = data != nullptr ? count : 0;
    return true;
}

bool Mixer::mixChunk() {
    if (!channels_ || !mixBuffer_) {
        return false;
    }
    std::int32_t sumL[kChunkFrames] = {};
    std::int32_t sumR[kChunkFrames] = {};
    for (std::int16_t i = 0; i < channelCount_; ++i) {
        MixChannel& c = channels_[i];
        // A stopped channel, or one without data, adds silence and does not move.
        if (!c.playing || c.data == nullptr) {
            continue;
        }
        mixChannel(c, c.left ? sumL : sumR);
    }
    std::uint8_t* out = mixBuffer_.get();
    // Four channels is the case that matters; a constant divisor lets the
    // compiler replace the division (truncating toward zero) by shifts.
    if (channelCount_ == 4) {
        finishChunk(sumL, sumR, stereo_, out, [](std::int32_t x) { return x / 4; });
    } else {
        finishChunk(sumL, sumR, stereo_, out,
                    [n = std::int32_t(channelCount_)](std::int32_t x) { return x / n; });
    }
    submit(out, stereo_ ? kMixBufferSize : kChunkFrames);
    return true;
}

void Mixer::submit(const std::uint8_t* bytes, std::uint32_t count) {
    if (output_ != nullptr) {
        output_->submit(bytes, count);
    }
}

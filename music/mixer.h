// The software mixer: a few mono channels of 8-bit unsigned sample data, each
// stepped at its own frequency with a volume of 0..64 and a hard left/right
// routing, mixed into one 8-bit unsigned stream at 44100 frames per second.
//
// The sequencer and the synth engine steer the channels between chunks;
// mixChunk() renders 882 frames (20 ms) and submit() hands the bytes to the
// MixOutput bound with setOutput(): the device's ring in the game
// (player/audio_stream.h), a file or a buffer offline. The mixer itself knows
// no device and no thread.
//
// Thread rules: open() and close() run while nothing mixes. All channel
// operations, mixChunk() and submit() run on one thread at a time (the music
// worker, or the caller of an offline render); there are no locks.
//
// Channel operations take the channel index as int16 and return false, doing
// nothing, for an index outside 0..count-1.
#pragma once

#include <cstdint>
#include <memory>

class SongModule;

inline constexpr int kMixRate = 44100;
inline constexpr int kChunkFrames = 882;
inline constexpr int kMixBufferSize = kChunkFrames * 2;

// Where finished chunks go. submit() may block (a device ring waits for room).
class MixOutput {
  public:
    virtual ~MixOutput() = default;
    virtual void submit(const std::uint8_t* bytes, std::uint32_t count) = 0;
};

struct MixChannel {
    std::uint8_t* data = nullptr;        // unsigned, 128 = silence; not owned
    std::uint8_t* overlayData = nullptr; // not owned
    std::uint16_t overlayFirst = 0;
    std::uint16_t overlayCount = 0; // 0: no overlay
    std::uint16_t length = 0;       // end position when not looping
    std::uint16_t loopStart = 0;
    std::uint16_t loopLength = 0; // loops when greater than 2
    std::int32_t volume = 0;      // at most 64
    bool left = true;             // routed to the left output, else the right
    std::uint16_t position = 0;
    bool playing = false;
    double accumulator = 0.0; // output frames since the last position step
    double step = 0.0;        // output frames per source position
};

class Mixer {
  public:
    // Instruments are looked up in `song`, which must outlive the mixer.
    explicit Mixer(const SongModule* song);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Makes `count` channels (at least 1) and the mix buffer. Anything open
    // before is released first. False when there is no song or count < 1.
    bool open(std::int16_t count, bool stereo);
    // Releases the channels and the mix buffer; safe to repeat.
    void close();

    // Starts an instrument (1..15) on a channel at `frequency` Hz (below 1
    // counts as 1) and `volume` (clamped to 64) from position 0, with the
    // overlay cleared; the routing stays. False for an instrument outside
    // 1..15 or a bad index.
    bool trigger(std::int16_t channel, std::uint8_t instrument, std::int32_t frequency,
                 std::int32_t volume);
    bool stop(std::int16_t channel);
    // Only the sign counts: pan >= 0 on a stereo mixer routes right,
    // anything else left.
    bool setPan(std::int16_t channel, std::int32_t pan);
    bool setFrequency(std::int16_t channel, std::int32_t frequency);
    bool setVolume(std::int16_t channel, std::int32_t volume);
    // Positions first..first+count-1 read from `data` instead of the channel's
    // own bytes (a null `data` sets no overlay). The caller keeps `data` alive and at least `count`
    // bytes long until the next trigger of the channel.
    bool setOverlay(std::int16_t channel, std::uint8_t* data, std::uint16_t first,
                    std::uint16_t count);

    // Renders one chunk of 882 frames and submits it (1764 bytes stereo, 882
    // mono). False, with nothing rendered, when the mixer is not open.
    bool mixChunk();
    // Hands a finished chunk to the bound output, if any; a device's ring
    // may make this wait for room.
    void submit(const std::uint8_t* bytes, std::uint32_t count);

    // The output that receives submitted chunks; null drops them.
    void setOutput(MixOutput* output) { output_ = output; }

    std::int16_t channelCount() const { return channelCount_; }
    bool stereo() const { return stereo_; }
    // The channel with this index, or null.
    const MixChannel* channel(std::int16_t index) const;

  private:
    MixChannel* at(std::int16_t index);

    const SongModule* song_;
    std::int16_t channelCount_ = 0;
    bool stereo_ = false;
    std::unique_ptr<MixChannel[]> channels_;
    std::unique_ptr<std::uint8_t[]> mixBuffer_;
    MixOutput* output_ = nullptr;
};

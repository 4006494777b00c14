// The mixer's device side: the output device, its format and the 32768-byte
// looping stream (the ring) the mixed chunks are written into, one after the
// other, as fast as the device plays them. It is the MixOutput the music
// worker's mixer submits to.
//
// Output format: 8-bit unsigned PCM (128 = silence), 44100 frames per second,
// stereo interleaved left first (or mono).
//
// Thread rules: open() and close() run on the controlling thread (the window
// thread) while nothing submits. submit() runs on one thread at a time (the
// music worker). submit() may wait for room in the ring; that wait ends, and
// the chunk is dropped, as soon as the stop event given to setStopEvent() is
// set, so a worker blocked on a stalled device can still be stopped.
#pragma once

#include "music/mixer.h"
#include "platform/audio_device.h"

#include <cstdint>
#include <memory>

// The ring: about 371 ms of stereo.
inline constexpr std::uint32_t kRingSize = 32768;
// How long submit() waits between looks at the play cursor.
inline constexpr int kRingPollMs = 10;

class AudioStream : public MixOutput {
  public:
    // `audio` provides the device and must outlive this object.
    explicit AudioStream(platform::AudioSystem& audio);
    ~AudioStream() override;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Opens the device, sets its format and starts the ring playing, filled
    // with silence, with the write cursor at 0. False when the device or the
    // ring cannot be had; all that was made is released again. When the
    // device offers no primary buffer but did grant exclusive use, the
    // stream opens without a ring and submit() drops every chunk.
    bool open(bool stereo);
    // Stops and releases the buffers and the device; safe to repeat.
    void close();

    // Waits until more than `count` bytes of the ring are free (looking at the
    // play cursor every 10 ms), writes the bytes at the write cursor, in two
    // pieces when they wrap, and moves the cursor on by `count`; the cursor
    // moves on even when the lock fails and the chunk is lost. Without a ring,
    // or once the stop event is set while waiting, the chunk is dropped.
    void submit(const std::uint8_t* bytes, std::uint32_t count) override;

    void setStopEvent(platform::EventHandle* stop) { stopEvent_ = stop; }

    const platform::WaveFormat& waveFormat() const { return waveFormat_; }
    bool hasRing() const { return stream_ != nullptr; }
    std::uint32_t writeCursor() const { return writeCursor_; }
    // Times the device ran out of fresh bytes, over every ring this object
    // has opened (the count of a ring is kept when it is released).
    std::uint64_t underruns() const;

  private:
    // Free bytes ahead of the write cursor, or -1 when the play cursor
    // cannot be read.
    std::int64_t freeBytes();
    // Waits kRingPollMs; true when a stop was asked for meanwhile.
    bool pollWaitStopped();

    platform::AudioSystem& audio_;
    platform::WaveFormat waveFormat_;
    std::unique_ptr<platform::SoundBuffer> primary_;
    std::unique_ptr<platform::SoundBuffer> stream_;
    std::unique_ptr<platform::AudioDevice> device_;
    std::uint32_t writeCursor_ = 0;
    platform::EventHandle* stopEvent_ = nullptr;
    std::uint64_t pastUnderruns_ = 0;
};

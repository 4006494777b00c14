// The mixer's device side: the output's 32768-byte looping ring, which the
// mixed chunks are written into, one after the other, as fast as the device
// plays them. It is the MixOutput the player's mixer submits to.
//
// Output format: 8-bit unsigned PCM (128 = silence), 44100 frames per second,
// stereo interleaved left first (or mono).
//
// Thread rules: open() and close() run on the controlling thread (the window
// thread) while nothing submits. submit() and hasRoomFor() run on one thread
// at a time (the music worker, or whatever drives the player). submit() may
// wait for room in the ring; that wait ends, and the chunk is dropped, as
// soon as the stop event given to setStopEvent() is set, so a worker blocked
// on a stalled device can still be stopped.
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
    // `audio` provides the output and must outlive this object.
    explicit AudioStream(platform::AudioSystem& audio);
    ~AudioStream() override;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Opens the output: the ring playing, filled with silence, with the write
    // cursor at 0. False when there is no output to be had.
    bool open(bool stereo);
    // Stops and releases the output; safe to repeat.
    void close();

    // True when more than `count` bytes of the ring are free now, so that
    // submit() of `count` bytes writes without waiting. Never waits.
    bool hasRoomFor(std::uint32_t count);

    // Waits until more than `count` bytes of the ring are free (looking at the
    // play cursor every 10 ms), writes the bytes at the write cursor, in two
    // pieces when they wrap, and moves the cursor on by `count`; the cursor
    // moves on even when the lock fails and the chunk is lost. Without a ring,
    // or once the stop event is set while waiting, the chunk is dropped.
    void submit(const std::uint8_t* bytes, std::uint32_t count) override;

    void setStopEvent(platform::EventHandle* stop) { stopEvent_ = stop; }

    const platform::AudioFormat& format() const { return format_; }
    bool hasRing() const { return output_ != nullptr; }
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
    platform::AudioFormat format_;
    std::unique_ptr<platform::AudioOutput> output_;
    std::uint32_t writeCursor_ = 0;
    platform::EventHandle* stopEvent_ = nullptr;
    std::uint64_t pastUnderruns_ = 0;
};

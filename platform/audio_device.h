// The audio output device: an output device taken for this program's use, a
// primary buffer that sets the device's format, and a looping stream buffer
// (a ring of bytes) that the device plays round and round at a steadily
// advancing play position whether or not new bytes were written.
//
// Used by the mixer's device side (music/audio_stream.cpp): AudioStream::open
// walks AudioSystem::openDevice, AudioDevice::setCooperativeLevel,
// createPrimaryBuffer, SoundBuffer::setFormat and play, createStreamBuffer,
// the prefill lock and the stream's play; AudioStream::submit reads the play
// cursor and writes each chunk with lock/unlock; AudioStream::close stops and
// releases (destroys) the buffers, then the device. The music player
// (music/tune_player.cpp) takes its periodic timer from startTimer. The game
// uses the system's audio output (systemAudio(), implemented by the backend
// the build links: SDL on Linux, DirectSound on Windows); tests of the
// device side use platform/fake_audio.h.
//
// Thread rules: everything here is called by one thread at a time. The
// window thread opens and closes; in between, the music worker alone calls
// the stream buffer (lock, unlock, playCursor). The device's own playback
// thread reads the ring; its play cursor and underrun count are atomics, and
// lock..unlock keeps it out of the ring while the bytes change.
#pragma once

#include "platform/threads.h"

#include <cstdint>
#include <memory>

namespace platform {

// 8-bit unsigned PCM (128 = silence), interleaved left first.
struct WaveFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSecond = 44100;
    std::uint32_t averageBytesPerSecond = 88200;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t extraSize = 0;
};

// The place a lock gives for `bytes` bytes at an offset: one region, or two
// when the write wraps past the end of the ring (the second starts at 0).
struct LockedRegions {
    std::uint8_t* first = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint8_t* second = nullptr;
    std::uint32_t secondBytes = 0;
};

// The regions of a ring of `size` bytes that a write of `bytes` at `offset`
// covers: up to the end of the ring, then on from its start. Callers check
// offset < size and bytes <= size.
inline LockedRegions splitRing(std::uint8_t* ring, std::uint32_t size, std::uint32_t offset,
                               std::uint32_t bytes) {
    LockedRegions regions;
    regions.first = ring + offset;
    regions.firstBytes = bytes < size - offset ? bytes : size - offset;
    if (regions.firstBytes < bytes) {
        regions.second = ring;
        regions.secondBytes = bytes - regions.firstBytes;
    }
    return regions;
}

class SoundBuffer {
  public:
    virtual ~SoundBuffer() = default; // release

    // Primary buffer only: the format the device plays.
    virtual bool setFormat(const WaveFormat& format) = 0;
    // Starts playing (the stream buffer loops when `looping`); the primary
    // buffer only accepts the call.
    virtual bool play(bool looping) = 0;
    virtual bool stop() = 0;

    // Stream buffer: `bytes` (1..size) at `offset` (0..size-1). Between a
    // successful lock and its unlock the device does not read the ring, so
    // keep it short: copy the bytes and unlock.
    virtual bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) = 0;
    virtual bool unlock(const LockedRegions& regions) = 0;
    // The byte offset in the ring the device plays next.
    virtual bool playCursor(std::uint32_t& offset) = 0;

    // Level in hundredths of a decibel (0 = full), pan from -10000 (left) to
    // 10000 (right), playback rate in Hz. Requests that leave the sound as it
    // is (0, 0, the format's own rate) are accepted and change nothing;
    // others are refused.
    virtual bool setVolume(std::int32_t hundredthsOfDb) = 0;
    virtual bool setPan(std::int32_t pan) = 0;
    virtual bool setFrequency(std::uint32_t hz) = 0;

    // How many times the device has played ring bytes that were not written
    // again since it last played them (it overtook the writer).
    virtual std::uint64_t underruns() const { return 0; }
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default; // release

    // Takes the device for this program's use, exclusively when asked. The
    // device needs no window here; a system whose device is tied to one
    // would get it through this interface as a typed handle.
    virtual bool setCooperativeLevel(bool exclusive) = 0;
    // Null when the buffer cannot be made; for the stream, also when the
    // device refuses the format.
    virtual std::unique_ptr<SoundBuffer> createPrimaryBuffer() = 0;
    virtual std::unique_ptr<SoundBuffer> createStreamBuffer(const WaveFormat& format,
                                                            std::uint32_t bytes) = 0;
};

// What the music player asks of the system: the default output device and
// the periodic timer that paces the worker.
class AudioSystem {
  public:
    virtual ~AudioSystem() = default;
    // The default output device, or null when there is none.
    virtual std::unique_ptr<AudioDevice> openDevice() = 0;
    virtual std::unique_ptr<PeriodicTimer> startTimer(int periodMs, EventHandle* event) {
        return startPeriodicTimer(periodMs, event);
    }
};

// The system's audio output, from whichever backend the build links. Only
// the window thread opens and releases devices through it.
AudioSystem& systemAudio();

} // namespace platform

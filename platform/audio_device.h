// The audio output: a ring of bytes that the device plays round and round at
// a steadily advancing play position, whether or not new bytes were written.
// It is what every backend can give: the SDL audio callback, DirectSound's
// looping buffer, a browser's audio callback, a test's fake.
//
// Used by the player's ring writer (player/audio_stream.cpp): AudioStream::
// open asks AudioSystem::openOutput for the ring, AudioStream::submit reads
// the play cursor and writes each chunk with lock/unlock, AudioStream::close
// destroys the output. The music player (player/tune_player.cpp) takes its
// periodic timer from startTimer. The game uses the system's audio output
// (systemAudio(), implemented by the backend the build links: platform/sdl/
// on Linux, platform/win32/ on Windows); tests of the player use
// platform/fake/fake_audio.h.
//
// Thread rules: the window thread opens and destroys outputs; in between one
// thread at a time (the music worker) calls lock, unlock and playCursor. The
// device's own playback, on whatever thread the system gives it, reads the
// ring; its play cursor and underrun count are safe to read meanwhile, and
// lock..unlock keeps it out of the bytes while they change.
#pragma once

#include "platform/threads.h"

#include <cstdint>
#include <memory>

namespace platform {

// 8-bit unsigned PCM (128 = silence), `channels` interleaved left first.
struct AudioFormat {
    std::uint16_t channels = 2;
    std::uint32_t framesPerSecond = 44100;

    std::uint32_t bytesPerSecond() const { return framesPerSecond * channels; }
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

// An open output. It starts playing its ring, filled with silence, from
// offset 0 as soon as it is open, and loops until it is destroyed:
// destruction stops the device and releases it.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;

    // `bytes` (1..size) at `offset` (0..size-1). Between a successful lock
    // and its unlock the device does not read the ring, so keep it short:
    // copy the bytes and unlock. One lock at a time.
    virtual bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) = 0;
    virtual bool unlock() = 0;
    // The byte offset in the ring the device plays next.
    virtual bool playCursor(std::uint32_t& offset) = 0;
    // How many times the device has played ring bytes that were not written
    // again since it last played them (it overtook the writer). The silence
    // the ring opens with counts as written.
    virtual std::uint64_t underruns() const = 0;
};

// What the music player asks of the system: the default output device and
// the periodic timer that paces the desktop's worker.
class AudioSystem {
  public:
    virtual ~AudioSystem() = default;
    // A ring of `ringBytes` bytes playing `format` on the default output
    // device; null when there is no device, or it refuses the format or the
    // ring.
    virtual std::unique_ptr<AudioOutput> openOutput(const AudioFormat& format,
                                                    std::uint32_t ringBytes) = 0;
    virtual std::unique_ptr<PeriodicTimer> startTimer(int periodMs, EventHandle* event) {
        return startPeriodicTimer(periodMs, event);
    }
    // True for a system without threads whose device calls back for its
    // bytes (a browser's audio callback): the player runs no worker there,
    // and the device calls the refill bound with bindRefill() just before
    // it reads the ring, on the program's one thread.
    virtual bool pullsFromRing() const { return false; }
    // Binds `refill(context)`; null unbinds. Ignored where pullsFromRing()
    // is false.
    virtual void bindRefill(void (*refill)(void* context), void* context) {
        (void)refill;
        (void)context;
    }
};

// The system's audio output, from whichever backend the build links. Only
// the window thread opens and releases outputs through it.
AudioSystem& systemAudio();

} // namespace platform

// An audio system with no sound card, for tests of the mixer's device side,
// the player thread and the music start and stop. The device's play cursor
// moves only when the test moves it; any step can be made to fail; every
// write into the ring is kept in order so a test can see what was written,
// where, and what was dropped.
//
// Thread rules: the test thread sets up failures and moves the cursor while
// a worker may be writing; the cursor and the lock failures are atomics and
// the records are behind a mutex (read them through the accessors).
#pragma once

#include "platform/audio_device.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fake_audio {

// One unlocked write: where it went and what it held.
struct Write {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

class FakeAudioSystem : public platform::AudioSystem {
  public:
    // Steps that report failure, by name: "openDevice", "setCooperativeLevel",
    // "createPrimaryBuffer", "createStreamBuffer", "startTimer". Set before
    // the open.
    std::set<std::string> failing;
    // The next this many stream locks fail (the prefill lock included).
    std::atomic<int> failingLocks{0};
    // The play cursor of the stream, as a byte offset into the ring.
    std::atomic<std::uint32_t> playCursor{0};

    std::unique_ptr<platform::AudioDevice> openDevice() override;
    std::unique_ptr<platform::PeriodicTimer> startTimer(int periodMs,
                                                        platform::EventHandle* event) override;

    // The calls made, one short line each, in order ("openDevice",
    // "setFormat 2 44100 88200 2 8", "lock 0 1764", "release stream", ...).
    // Cursor reads are only counted.
    std::vector<std::string> calls() const;
    int countCalls(const std::string& prefix) const;
    std::uint64_t cursorReads() const { return cursorReads_.load(); }
    // Writes that reached the ring (the prefill included), in order.
    std::vector<Write> writes() const;
    // The ring as it is now.
    std::vector<std::uint8_t> ring() const;
    // Devices and buffers made and not yet released.
    int liveObjects() const;
    // The format given to the stream buffer.
    platform::WaveFormat streamFormat() const;

    // For the fake's own objects.
    void record(const std::string& line);
    bool fails(const std::string& step) const { return failing.count(step) != 0; }
    void noteCursorRead() { cursorReads_.fetch_add(1); }
    void addWrite(std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t count);
    std::vector<std::uint8_t>& ringStorage() { return ring_; }
    std::mutex& mutex() const { return mutex_; }
    void adjustLive(int delta);
    void setStreamFormat(const platform::WaveFormat& format);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<Write> writes_;
    std::vector<std::uint8_t> ring_;
    platform::WaveFormat streamFormat_;
    int live_ = 0;
    std::atomic<std::uint64_t> cursorReads_{0};
};

} // namespace fake_audio

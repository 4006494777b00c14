// An audio system with no sound card, for tests of the player's ring writer,
// the player's steps and the music start and stop. The output's play cursor
// moves only when the test moves it; the open, the timer and any number of
// locks can be made to fail; every write into the ring is kept in order so a
// test can see what was written, where, and what was dropped.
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
    // Steps that report failure, by name: "openOutput", "startTimer".
    std::set<std::string> failing;
    // The next this many locks fail.
    std::atomic<int> failingLocks{0};
    // The play cursor of the output, as a byte offset into the ring.
    std::atomic<std::uint32_t> playCursor{0};

    std::unique_ptr<platform::AudioOutput> openOutput(const platform::AudioFormat& format,
                                                      std::uint32_t ringBytes) override;
    std::unique_ptr<platform::PeriodicTimer> startTimer(int periodMs,
                                                        platform::EventHandle* event) override;

    // The calls made, one short line each, in order ("openOutput 2 44100
    // 32768", "lock 0 1764", "unlock", "close", ...). Cursor reads are only
    // counted.
    std::vector<std::string> calls() const;
    int countCalls(const std::string& prefix) const;
    std::uint64_t cursorReads() const { return cursorReads_.load(); }
    // Writes that reached the ring, in order.
    std::vector<Write> writes() const;
    // The ring as it is now: it opens filled with 128.
    std::vector<std::uint8_t> ring() const;
    // Outputs open now.
    int liveObjects() const;
    // The format of the last output opened.
    platform::AudioFormat outputFormat() const;

    // For the fake's own output.
    void record(const std::string& line);
    void noteCursorRead() { cursorReads_.fetch_add(1); }
    void addWrite(std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t count);
    void adjustLive(int delta);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<Write> writes_;
    std::vector<std::uint8_t> ring_;
    platform::AudioFormat format_;
    int live_ = 0;
    std::atomic<std::uint64_t> cursorReads_{0};
};

} // namespace fake_audio

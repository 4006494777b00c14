#include "platform/fake/fake_audio.h"

#include <algorithm>

namespace fake_audio {

namespace {

// Construction and destruction move the live count, so liveObjects shows outputs not yet
// destroyed.
class FakeOutput : public platform::AudioOutput {
  public:
    FakeOutput(FakeAudioSystem& system, std::uint32_t size) : system_(system), size_(size) {
        system_.adjustLive(1);
    }
    ~FakeOutput() override {
        system_.record("close");
        system_.adjustLive(-1);
    }
    FakeOutput(const FakeOutput&) = delete;
    FakeOutput& operator=(const FakeOutput&) = delete;

    bool lock(std::uint32_t offset, std::uint32_t bytes,
              platform::LockedRegions& regions) override {
        system_.record("lock " + std::to_string(offset) + " " + std::to_string(bytes));
        // A second lock before unlock, an offset past the ring, or a zero or oversized count is
        // refused, yet still recorded.
        if (locked_.first != nullptr || offset >= size_ || bytes == 0 || bytes > size_) {
            return false;
        }
        // Takes one from failingLocks only while it is positive, retrying if another thread
        // changed it; with 2, this lock and the next fail.
        int failing = system_.failingLocks.load();
        while (failing > 0 && !system_.failingLocks.compare_exchange_weak(failing, failing - 1)) {
        }
        if (failing > 0) {
            return false;
        }
        // The test reads the ring through the system, under its mutex; the
        // fake writes into a scratch copy and moves it in at unlock.
        scratch_.assign(size_, 0);
        // With a 100-byte ring, offset 90 and 20 bytes give 10 bytes at 90, then 10 at 0.
        regions = platform::splitRing(scratch_.data(), size_, offset, bytes);
        locked_ = regions;
        lockedOffset_ = offset;
        return true;
    }

    bool unlock() override {
        system_.record("unlock");
        if (locked_.first == nullptr) {
            return false;
        }
        // Joins both regions in order, so addWrite gets one run starting at the locked offset.
        std::vector<std::uint8_t> bytes(locked_.first, locked_.first + locked_.firstBytes);
        if (locked_.second != nullptr) {
            bytes.insert(bytes.end(), locked_.second, locked_.second + locked_.secondBytes);
        }
        system_.addWrite(lockedOffset_, bytes.data(), std::uint32_t(bytes.size()));
        locked_ = {};
        return true;
    }

    bool playCursor(std::uint32_t& offset) override {
        system_.noteCursorRead();
        // The modulo keeps a test-set cursor inside the ring: 250 in a 100-byte ring reads 50.
        offset = system_.playCursor.load() % size_;
        return true;
    }

    std::uint64_t underruns() const override { return 0; }

  private:
    FakeAudioSystem& system_;
    std::uint32_t size_;
    std::vector<std::uint8_t> scratch_;
    platform::LockedRegions locked_;
    std::uint32_t lockedOffset_ = 0;
};

} // namespace

std::unique_ptr<platform::AudioOutput>
FakeAudioSystem::openOutput(const platform::AudioFormat& format, std::uint32_t ringBytes) {
    record("openOutput " + std::to_string(format.channels) + " " +
           std::to_string(format.framesPerSecond) + " " + std::to_string(ringBytes));
    // A named failure or an empty ring yields null, after the call is logged.
    if (failing.count("openOutput") != 0 || ringBytes == 0) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        format_ = format;
        ring_.assign(ringBytes, 128);
    }
    return std::make_unique<FakeOutput>(*this, ringBytes);
}

std::unique_ptr<platform::PeriodicTimer> FakeAudioSystem::startTimer(int periodMs,
                                                                     platform::EventHandle* event) {
    record("startTimer " + std::to_string(periodMs));
    if (failing.count("startTimer") != 0) {
        return nullptr;
    }
    // Without an injected failure, the real periodic timer runs.
    return AudioSystem::startTimer(periodMs, event);
}

void FakeAudioSystem::record(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(line);
}

std::vector<std::string> FakeAudioSystem::calls() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
}

int FakeAudioSystem::countCalls(const std::string& prefix) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only lines beginning with the prefix count, so "lock" counts "lock 0 10" but not "unlock".
    return int(std::count_if(calls_.begin(), calls_.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

std::vector<Write> FakeAudioSystem::writes() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return writes_;
}

std::vector<std::uint8_t> FakeAudioSystem::ring() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return ring_;
}

int FakeAudioSystem::liveObjects() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return live_;
}

platform::AudioFormat FakeAudioSystem::outputFormat() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return format_;
}

void FakeAudioSystem::addWrite(std::uint32_t offset, const std::uint8_t* bytes,
                               std::uint32_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    writes_.push_back({offset, std::vector<std::uint8_t>(bytes, bytes + count)});
    // Bytes wrap modulo the ring size; the empty check avoids a modulo by zero before any open.
    for (std::uint32_t i = 0; i < count && !ring_.empty(); ++i) {
        ring_[(offset + i) % ring_.size()] = bytes[i];
    }
}

void FakeAudioSystem::adjustLive(int delta) {
    std::lock_guard<std::mutex> hold(mutex_);
    live_ += delta;
}

} // namespace fake_audio

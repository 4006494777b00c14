/*
 * Builds the fake device and buffers that FakeAudioSystem hands out, and the system's recording
 * and accessor methods. Each fake step records a line through the system, and steps named in
 * `failing` return null or false. The stream buffer's writes go to a private scratch area between
 * lock() and unlock(); unlock() passes them to addWrite(), which logs them and copies them into
 * the shared ring under the system's mutex. Devices and buffers count themselves in `live_` from
 * construction to destruction, and the play cursor is the test's atomic value folded into the
 * buffer's size.
 */
#include "platform/fake_audio.h"

#include <algorithm>

namespace fake_audio {

namespace {

// Fields in the order channels, sample rate, average bytes per second, block align, bits per
// sample.
std::string formatLine(const platform::WaveFormat& f) {
    return std::to_string(f.channels) + " " + std::to_string(f.samplesPerSecond) + " " +
           std::to_string(f.averageBytesPerSecond) + " " + std::to_string(f.blockAlign) + " " +
           std::to_string(f.bitsPerSample);
}

class FakeBuffer : public platform::SoundBuffer {
  public:
    // A `size` of 0 marks the primary buffer, which can be neither locked nor asked for its
    // cursor.
    FakeBuffer(FakeAudioSystem& system, std::string name, std::uint32_t size)
        : system_(system), name_(std::move(name)), size_(size) {
        system_.adjustLive(1);
    }
    // Logs "release primary" or "release stream".
    ~FakeBuffer() override {
        system_.record("release " + name_);
        system_.adjustLive(-1);
    }

    bool setFormat(const platform::WaveFormat& format) override {
        system_.record("setFormat " + formatLine(format));
        return true;
    }
    bool play(bool looping) override {
        system_.record("play " + name_ + (looping ? " looping" : ""));
        return true;
    }
    bool stop() override {
        system_.record("stop " + name_);
        return true;
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes,
              platform::LockedRegions& regions) override {
        system_.record("lock " + std::to_string(offset) + " " + std::to_string(bytes));
        // Bad requests fail before failingLocks is touched, so they never use up a planned
        // failure; the primary buffer, of size 0, always fails here. The lock line is recorded in
        // every case.
        if (size_ == 0 || offset >= size_ || bytes == 0 || bytes > size_)
            return false;
        int failing = system_.failingLocks.load();
        // Takes one from failingLocks only while it is positive; a failed exchange reloads
        // `failing`, so two threads never spend the same count. With failingLocks at 2, the next
        // two valid locks fail and the third succeeds.
        while (failing > 0 && !system_.failingLocks.compare_exchange_weak(failing, failing - 1)) {
        }
        if (failing > 0)
            return false;
        // The test reads the ring through the system, under its mutex; the
        // fake writes into a scratch copy and moves it in at unlock.
        scratch_.assign(size_, 0);
        // The regions point into scratch_, zero-filled to the whole ring size, so any bytes the
        // caller leaves unwritten are recorded as 0.
        regions = platform::splitRing(scratch_.data(), size_, offset, bytes);
        locked_ = regions;
        lockedOffset_ = offset;
        return true;
    }

    bool unlock(const platform::LockedRegions&) override {
        system_.record("unlock");
        // Uses the regions kept from lock(), not the argument; with none held, as after a second
        // unlock, it fails and nothing is written.
        if (locked_.first == nullptr)
            return false;
        std::vector<std::uint8_t> bytes(locked_.first, locked_.first + locked_.firstBytes);
        if (locked_.second != nullptr)
            bytes.insert(bytes.end(), locked_.second, locked_.second + locked_.secondBytes);
        // The two regions are joined in order from the locked offset, which addWrite() wraps round
        // the ring.
        system_.addWrite(lockedOffset_, bytes.data(), std::uint32_t(bytes.size()));
        locked_ = {};
        return true;
    }

    bool playCursor(std::uint32_t& offset) override {
        system_.noteCursorRead();
        // The test's cursor is folded into the ring: with a 32768-byte ring, a cursor of 40000
        // reads as 7232.
        offset = size_ == 0 ? 0 : system_.playCursor.load() % size_;
        return size_ != 0;
    }

    bool setVolume(std::int32_t v) override {
        system_.record("setVolume " + std::to_string(v));
        // Only 0 is accepted; any other volume is recorded and reported as failing, and setPan()
        // below does the same.
        return v == 0;
    }
    bool setPan(std::int32_t pan) override {
        system_.record("setPan " + std::to_string(pan));
        return pan == 0;
    }
    bool setFrequency(std::uint32_t hz) override {
        system_.record("setFrequency " + std::to_string(hz));
        return true;
    }

  private:
    FakeAudioSystem& system_;
    std::string name_;
    std::uint32_t size_;
    std::vector<std::uint8_t> scratch_;
    platform::LockedRegions locked_;
    std::uint32_t lockedOffset_ = 0;
};

class FakeDevice : public platform::AudioDevice {
  public:
    explicit FakeDevice(FakeAudioSystem& system) : system_(system) { system_.adjustLive(1); }
    ~FakeDevice() override {
        system_.record("release device");
        system_.adjustLive(-1);
    }

    bool setCooperativeLevel(bool exclusive) override {
        system_.record(std::string("setCooperativeLevel") + (exclusive ? " exclusive" : ""));
        return !system_.fails("setCooperativeLevel");
    }
    std::unique_ptr<platform::SoundBuffer> createPrimaryBuffer() override {
        system_.record("createPrimaryBuffer");
        if (system_.fails("createPrimaryBuffer"))
            return nullptr;
        return std::make_unique<FakeBuffer>(system_, "primary", 0);
    }
    std::unique_ptr<platform::SoundBuffer> createStreamBuffer(const platform::WaveFormat& format,
                                                              std::uint32_t bytes) override {
        system_.record("createStreamBuffer " + std::to_string(bytes));
        if (system_.fails("createStreamBuffer"))
            return nullptr;
        // Only the stream buffer sets the format, and it is stored before the ring is sized.
        system_.setStreamFormat(format);
        {
            // The ring is replaced under the system's mutex because the test may read it from
            // another thread; each new stream buffer restarts it as `bytes` zeros.
            std::lock_guard<std::mutex> hold(system_.mutex());
            system_.ringStorage().assign(bytes, 0);
        }
        return std::make_unique<FakeBuffer>(system_, "stream", bytes);
    }

  private:
    FakeAudioSystem& system_;
};

} // namespace

std::unique_ptr<platform::AudioDevice> FakeAudioSystem::openDevice() {
    record("openDevice");
    if (fails("openDevice"))
        return nullptr;
    return std::make_unique<FakeDevice>(*this);
}

std::unique_ptr<platform::PeriodicTimer> FakeAudioSystem::startTimer(int periodMs,
                                                                     platform::EventHandle* event) {
    record("startTimer " + std::to_string(periodMs));
    if (fails("startTimer"))
        return nullptr;
    // When not made to fail, it defers to the base class's timer.
    return AudioSystem::startTimer(periodMs, event);
}

void FakeAudioSystem::record(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(line);
}

std::vector<std::string> FakeAudioSystem::calls() const {
    // Each accessor returns a copy taken under the mutex, so the test reads a whole snapshot while
    // a worker keeps writing.
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
}

int FakeAudioSystem::countCalls(const std::string& prefix) const {
    std::lock_guard<std::mutex> hold(mutex_);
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

platform::WaveFormat FakeAudioSystem::streamFormat() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return streamFormat_;
}

void FakeAudioSystem::addWrite(std::uint32_t offset, const std::uint8_t* bytes,
                               std::uint32_t count) {
    // Kept whole in writes_ even with no ring; the ring copy wraps: with an 8-byte ring, 4 bytes
    // at offset 6 land at 6, 7, 0 and 1.
    std::lock_guard<std::mutex> hold(mutex_);
    writes_.push_back({offset, std::vector<std::uint8_t>(bytes, bytes + count)});
    for (std::uint32_t i = 0; i < count && !ring_.empty(); ++i)
        ring_[(offset + i) % ring_.size()] = bytes[i];
}

void FakeAudioSystem::adjustLive(int delta) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Constructors add 1 and destructors take 1, so a count of 0 means every device and buffer
    // made has been destroyed.
    live_ += delta;
}

void FakeAudioSystem::setStreamFormat(const platform::WaveFormat& format) {
    std::lock_guard<std::mutex> hold(mutex_);
    streamFormat_ = format;
}

} // namespace fake_audio

#include "platform/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Frames per device period: about 11.6 ms at 44.1 kHz, well under the time
// the ring holds (371 ms of stereo), so the writer always has room to work.
constexpr Uint16 kDeviceFrames = 512;
constexpr std::uint32_t kMaxRingBytes = 1u << 20;

bool playableFormat(const WaveFormat& f) {
    return f.formatTag == 1 && f.bitsPerSample == 8 && (f.channels == 1 || f.channels == 2) &&
           f.samplesPerSecond >= 8000 && f.samplesPerSecond <= 192000 &&
           f.blockAlign == f.channels &&
           f.averageBytesPerSecond == f.samplesPerSecond * f.blockAlign;
}

// The looping ring. SDL's audio thread calls fill() with its device lock
// held; lock()..unlock() takes the same lock, so the ring bytes and the
// freshness marks are never touched by both threads at once. Only the play
// cursor and the underrun count are read without the lock.
class SdlStreamBuffer : public SoundBuffer {
  public:
    SdlStreamBuffer(const WaveFormat& format, std::uint32_t bytes)
        : format_(format), ring_(bytes, 128), fresh_(bytes, 0) {}

    ~SdlStreamBuffer() override {
        if (device_ != 0) {
            if (locked_)
                SDL_UnlockAudioDevice(device_);
            // Joins SDL's audio thread: no fill() runs after this.
            SDL_CloseAudioDevice(device_);
        }
    }

    bool open() {
        SDL_AudioSpec want{};
        want.freq = int(format_.samplesPerSecond);
        want.format = AUDIO_U8;
        want.channels = Uint8(format_.channels);
        want.samples = kDeviceFrames;
        want.callback = &SdlStreamBuffer::feed;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes, so
        // the callback always deals in the format asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return device_ != 0;
    }

    bool setFormat(const WaveFormat&) override { return false; }

    bool play(bool looping) override {
        SDL_LockAudioDevice(device_);
        looping_ = looping;
        playing_ = true;
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool stop() override {
        SDL_PauseAudioDevice(device_, 1);
        SDL_LockAudioDevice(device_);
        playing_ = false;
        SDL_UnlockAudioDevice(device_);
        return true;
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) override {
        const auto size = std::uint32_t(ring_.size());
        if (locked_ || offset >= size || bytes == 0 || bytes > size)
            return false;
        SDL_LockAudioDevice(device_);
        locked_ = true;
        regions = splitRing(ring_.data(), size, offset, bytes);
        lockedRegions_ = regions;
        return true;
    }

    bool unlock(const LockedRegions& regions) override {
        if (!locked_)
            return false;
        // Whatever the caller hands back, only the locked span is marked as
        // written afresh.
        const LockedRegions& r = lockedRegions_;
        std::memset(fresh_.data() + (r.first - ring_.data()), 1, r.firstBytes);
        if (r.second != nullptr)
            std::memset(fresh_.data(), 1, r.secondBytes);
        (void)regions;
        locked_ = false;
        SDL_UnlockAudioDevice(device_);
        return true;
    }

    bool playCursor(std::uint32_t& offset) override {
        offset = cursor_.load(std::memory_order_acquire);
        return true;
    }

    bool setVolume(std::int32_t hundredthsOfDb) override { return hundredthsOfDb == 0; }
    bool setPan(std::int32_t pan) override { return pan == 0; }
    bool setFrequency(std::uint32_t hz) override { return hz == format_.samplesPerSecond; }

    std::uint64_t underruns() const override { return underruns_.load(); }

  private:
    static void SDLCALL feed(void* self, Uint8* out, int len) {
        static_cast<SdlStreamBuffer*>(self)->fill(out, std::uint32_t(len));
    }

    // SDL's audio thread, device lock held: the next `len` bytes of the ring
    // from the play cursor, round and round.
    void fill(std::uint8_t* out, std::uint32_t len) {
        const auto size = std::uint32_t(ring_.size());
        std::uint32_t cursor = cursor_.load(std::memory_order_relaxed);
        bool stale = false;
        while (len > 0 && playing_) {
            const std::uint32_t n = std::min(len, size - cursor);
            std::memcpy(out, ring_.data() + cursor, n);
            // A byte is fresh from its write until it is played once.
            stale = stale || std::find(fresh_.begin() + cursor, fresh_.begin() + cursor + n, 0) !=
                                 fresh_.begin() + cursor + n;
            std::memset(fresh_.data() + cursor, 0, n);
            out += n;
            len -= n;
            cursor += n;
            if (cursor == size) {
                cursor = 0;
                playing_ = looping_;
            }
        }
        std::memset(out, 128, len);
        // One count for each time the cursor overtakes the writer, however
        // long the device then plays old bytes.
        if (stale && !playingStale_)
            underruns_.fetch_add(1);
        playingStale_ = stale;
        cursor_.store(cursor, std::memory_order_release);
    }

    WaveFormat format_;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::uint8_t> ring_;
    std::vector<std::uint8_t> fresh_; // 1: written since last played
    bool playing_ = false;            // under the device lock
    bool looping_ = false;            // under the device lock
    bool playingStale_ = false;       // audio thread only
    bool locked_ = false;             // writer thread only
    LockedRegions lockedRegions_;     // writer thread only
    std::atomic<std::uint32_t> cursor_{0};
    std::atomic<std::uint64_t> underruns_{0};
};

// SDL has no primary buffer: the device format is fixed when the stream
// opens. This one remembers the format and accepts play and stop.
class SdlPrimaryBuffer : public SoundBuffer {
  public:
    explicit SdlPrimaryBuffer(WaveFormat& deviceFormat) : deviceFormat_(deviceFormat) {}
    bool setFormat(const WaveFormat& format) override {
        if (!playableFormat(format))
            return false;
        deviceFormat_ = format;
        return true;
    }
    bool play(bool) override { return true; }
    bool stop() override { return true; }
    bool lock(std::uint32_t, std::uint32_t, LockedRegions&) override { return false; }
    bool unlock(const LockedRegions&) override { return false; }
    bool playCursor(std::uint32_t&) override { return false; }
    bool setVolume(std::int32_t v) override { return v == 0; }
    bool setPan(std::int32_t pan) override { return pan == 0; }
    bool setFrequency(std::uint32_t hz) override { return hz == deviceFormat_.samplesPerSecond; }

  private:
    WaveFormat& deviceFormat_;
};

// Holds SDL's audio subsystem for as long as it lives.
class SdlAudioDevice : public AudioDevice {
  public:
    ~SdlAudioDevice() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    // SDL has no levels of use to ask for: the stream buffer opens the
    // device for this program as it is.
    bool setCooperativeLevel(bool) override { return true; }

    std::unique_ptr<SoundBuffer> createPrimaryBuffer() override {
        return std::make_unique<SdlPrimaryBuffer>(format_);
    }

    std::unique_ptr<SoundBuffer> createStreamBuffer(const WaveFormat& format,
                                                    std::uint32_t bytes) override {
        if (!playableFormat(format) || bytes == 0 || bytes > kMaxRingBytes)
            return nullptr;
        auto stream = std::make_unique<SdlStreamBuffer>(format, bytes);
        if (!stream->open())
            return nullptr;
        return stream;
    }

  private:
    WaveFormat format_;
};

class SdlAudioSystem : public AudioSystem {
  public:
    std::unique_ptr<AudioDevice> openDevice() override {
        // On its own: a failing audio driver must not take video down.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        return std::make_unique<SdlAudioDevice>();
    }
};

} // namespace

AudioSystem& systemAudio() {
    static SdlAudioSystem system;
    return system;
}

} // namespace platform

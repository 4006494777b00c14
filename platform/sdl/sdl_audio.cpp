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

bool playableFormat(const AudioFormat& f) {
    return (f.channels == 1 || f.channels == 2) && f.framesPerSecond >= 8000 &&
           f.framesPerSecond <= 192000;
}

// The looping ring. SDL's audio thread calls fill() with its device lock
// held; lock()..unlock() takes the same lock, so the ring bytes and the
// freshness marks are never touched by both threads at once. Only the play
// cursor and the underrun count are read without the lock. The opening
// silence counts as written: it is fresh until played once.
class SdlOutput : public AudioOutput {
  public:
    SdlOutput(const AudioFormat& format, std::uint32_t bytes)
        : format_(format), ring_(bytes, 128), fresh_(bytes, 1) {}

    ~SdlOutput() override {
        if (device_ != 0) {
            if (locked_) {
                SDL_UnlockAudioDevice(device_);
            }
            // Joins SDL's audio thread: no fill() runs after this.
            SDL_CloseAudioDevice(device_);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens the device and starts it playing the ring.
    bool open() {
        SDL_AudioSpec want{};
        want.freq = int(format_.framesPerSecond);
        want.format = AUDIO_U8;
        want.channels = Uint8(format_.channels);
        want.samples = kDeviceFrames;
        want.callback = &SdlOutput::feed;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes, so
        // the callback always deals in the format asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) override {
        const auto size = std::uint32_t(ring_.size());
        if (locked_ || offset >= size || bytes == 0 || bytes > size) {
            return false;
        }
        SDL_LockAudioDevice(device_);
        locked_ = true;
        regions = splitRing(ring_.data(), size, offset, bytes);
        lockedRegions_ = regions;
        return true;
    }

    bool unlock() override {
        if (!locked_) {
            return false;
        }
        const LockedRegions& r = lockedRegions_;
        std::memset(fresh_.data() + (r.first - ring_.data()), 1, r.firstBytes);
        if (r.second != nullptr) {
            std::memset(fresh_.data(), 1, r.secondBytes);
        }
        locked_ = false;
        SDL_UnlockAudioDevice(device_);
        return true;
    }

    bool playCursor(std::uint32_t& offset) override {
        offset = cursor_.load(std::memory_order_acquire);
        return true;
    }

    std::uint64_t underruns() const override { return underruns_.load(); }

  private:
    static void SDLCALL feed(void* self, Uint8* out, int len) {
        static_cast<SdlOutput*>(self)->fill(out, std::uint32_t(len));
    }

    // SDL's audio thread, device lock held: the next `len` bytes of the ring
    // from the play cursor, round and round.
    void fill(std::uint8_t* out, std::uint32_t len) {
        const auto size = std::uint32_t(ring_.size());
        std::uint32_t cursor = cursor_.load(std::memory_order_relaxed);
        bool stale = false;
        while (len > 0) {
            const std::uint32_t n = std::min(len, size - cursor);
            std::memcpy(out, ring_.data() + cursor, n);
            // A byte is fresh from its write until it is played once.
            stale = stale || std::find(fresh_.begin() + cursor, fresh_.begin() + cursor + n, 0) !=
                                 fresh_.begin() + cursor + n;
            std::memset(fresh_.data() + cursor, 0, n);
            out += n;
            len -= n;
            cursor = (cursor + n) % size;
        }
        // One count for each time the cursor overtakes the writer, however
        // long the device then plays old bytes.
        if (stale && !playingStale_) {
            underruns_.fetch_add(1);
        }
        playingStale_ = stale;
        cursor_.store(cursor, std::memory_order_release);
    }

    AudioFormat format_;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::uint8_t> ring_;
    std::vector<std::uint8_t> fresh_; // 1: written since last played
    bool playingStale_ = false;       // audio thread only
    bool locked_ = false;             // writer thread only
    LockedRegions lockedRegions_;     // writer thread only
    std::atomic<std::uint32_t> cursor_{0};
    std::atomic<std::uint64_t> underruns_{0};
};

class SdlAudioSystem : public AudioSystem {
  public:
    std::unique_ptr<AudioOutput> openOutput(const AudioFormat& format,
                                            std::uint32_t ringBytes) override {
        if (!playableFormat(format) || ringBytes == 0 || ringBytes > kMaxRingBytes) {
            return nullptr;
        }
        // On its own: a failing audio driver must not take video down. Each
        // output holds the subsystem until it is destroyed.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return nullptr;
        }
        auto output = std::make_unique<SdlOutput>(format, ringBytes);
        if (!output->open()) {
            return nullptr;
        }
        return output;
    }
};

} // namespace

AudioSystem& systemAudio() {
    static SdlAudioSystem system;
    return system;
}

} // namespace platform

// The system's audio output on Windows: DirectSound. An output is the
// default device, taken for the game's window, a primary buffer that sets the
// device's format and a looping secondary buffer that is the ring. The
// periodic timer is the default one (the multimedia timer of
// threads_win32.cpp).
#include "platform/audio_device.h"
#include "platform/win32/dsound_owner.h"

#include <windows.h>

#include <dsound.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace win32 {

namespace {
std::atomic<HWND> soundOwner{nullptr};
} // namespace

void setSoundOwner(HWND window) {
    soundOwner.store(window);
}

} // namespace win32

namespace {

// The ring's capabilities: mixed in software, with volume, pan, frequency
// and position-notify controls, playing on whichever window has the focus
// (sticky and global focus). No 3D control: DirectSound refuses
// DSBCAPS_CTRL3D on a buffer of more than one channel, and together with
// DSBCAPS_CTRLPAN, so the stereo ring asked for with it would never be made
// and the game would have no music. Nothing here is placed in space.
constexpr DWORD kStreamCaps = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                              DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY |
                              DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS;
static_assert(kStreamCaps == 0xC1E8);

// 8-bit PCM: one byte per sample, a frame of one byte per channel.
WAVEFORMATEX toWaveFormatEx(const AudioFormat& format) {
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.framesPerSecond;
    wave.nAvgBytesPerSec = format.bytesPerSecond();
    wave.nBlockAlign = format.channels;
    wave.wBitsPerSample = 8;
    wave.cbSize = 0;
    return wave;
}

// The short buffer description (no 3D algorithm): all these buffers need.
DSBUFFERDESC1 describe(DWORD caps, DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC1 description{};
    description.dwSize = sizeof(description);
    description.dwFlags = caps;
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = format;
    return description;
}

// The ring, on the stream buffer. DirectSound reports no underruns, so the
// ring counts them from the writer's side: it follows the device's play
// position and the end of what was written as running byte counts (not
// offsets in the ring), and an underrun is the play position passing the
// written end. Both counts move only on the writer's thread, in playCursor()
// and unlock().
class DsoundRing {
  public:
    using Clock = std::chrono::steady_clock;

    DsoundRing(IDirectSoundBuffer* buffer, std::uint32_t size, std::uint32_t bytesPerSecond)
        : buffer_(buffer), size_(size), bytesPerSecond_(bytesPerSecond) {}
    DsoundRing(const DsoundRing&) = delete;
    DsoundRing& operator=(const DsoundRing&) = delete;

    // Stops the buffer and releases it.
    ~DsoundRing() {
        if (locked_) {
            unlockLocked();
        }
        buffer_->Stop();
        buffer_->Release();
    }

    // The opening silence: the whole ring at offset 0 filled with 128, then
    // the level, rate and pan the ring plays at and the looping play. False
    // when the lock failed (the settings and the play are made all the same).
    bool prefillAndPlay(std::uint32_t framesPerSecond) {
        LockedRegions regions;
        const bool prefilled = lock(0, size_, regions);
        if (prefilled) {
            std::memset(regions.first, 128, regions.firstBytes);
            unlock();
        }
        buffer_->SetVolume(0); // full level
        buffer_->SetFrequency(DWORD(framesPerSecond));
        buffer_->SetPan(0); // centre
        if (SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING))) {
            playing_ = true;
            lastLook_ = Clock::now();
        }
        return prefilled;
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) {
        if (locked_ || offset >= size_ || bytes == 0 || bytes > size_) {
            return false;
        }
        void* first = nullptr;
        DWORD firstBytes = 0;
        void* second = nullptr;
        DWORD secondBytes = 0;
        if (FAILED(buffer_->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0))) {
            return false;
        }
        regions.first = static_cast<std::uint8_t*>(first);
        regions.firstBytes = std::uint32_t(firstBytes);
        regions.second = secondBytes != 0 ? static_cast<std::uint8_t*>(second) : nullptr;
        regions.secondBytes = regions.second != nullptr ? std::uint32_t(secondBytes) : 0;
        locked_ = true;
        lockedRegions_ = regions;
        lockedOffset_ = offset;
        return true;
    }

    // DirectSound wants back exactly the regions it gave.
    bool unlock() {
        if (!locked_) {
            return false;
        }
        const std::uint32_t bytes = lockedRegions_.firstBytes + lockedRegions_.secondBytes;
        if (!unlockLocked()) {
            return false;
        }
        noteWrite(lockedOffset_, bytes);
        return true;
    }

    bool playCursor(std::uint32_t& offset) {
        DWORD play = 0;
        DWORD write = 0;
        if (FAILED(buffer_->GetCurrentPosition(&play, &write))) {
            return false;
        }
        offset = std::uint32_t(play) % size_;
        notePlayed(offset);
        return true;
    }

    std::uint64_t underruns() const { return underruns_.load(); }

  private:
    bool unlockLocked() {
        locked_ = false;
        return SUCCEEDED(buffer_->Unlock(lockedRegions_.first, DWORD(lockedRegions_.firstBytes),
                                         lockedRegions_.second, DWORD(lockedRegions_.secondBytes)));
    }

    // Moves the play position on by the cursor's advance since the last look.
    // A look most of a lap or more after the one before may have missed whole
    // laps: the time between the looks tells how many. Looks closer together
    // trust the cursor alone, which may stand still for a while (as when the
    // device starts) without the time saying anything.
    void notePlayed(std::uint32_t cursor) {
        const std::uint32_t advance = (cursor + size_ - lastCursor_) % size_;
        std::uint64_t laps = 0;
        const Clock::time_point now = Clock::now();
        if (playing_) {
            const double seconds = std::chrono::duration<double>(now - lastLook_).count();
            const double expected = seconds * double(bytesPerSecond_);
            if (expected > 0.75 * double(size_) && expected > double(advance) + double(size_) / 2) {
                laps = std::uint64_t((expected - double(advance)) / double(size_) + 0.5);
            }
        }
        lastLook_ = now;
        lastCursor_ = cursor;
        played_ += advance + laps * size_;
        if (played_ > written_ && !overtaken_) {
            overtaken_ = true;
            underruns_.fetch_add(1);
        }
    }

    // Bytes written at `offset` are played the next time the play position
    // reaches that offset: at most a lap ahead of where it is now. After an
    // overtaking that is the next lap, and the writer is ahead again. A write
    // that ends short of bytes written earlier and not yet played (the
    // prefill, when the first chunk goes in at the play cursor) leaves them
    // fresh.
    void noteWrite(std::uint32_t offset, std::uint32_t bytes) {
        const std::uint32_t here = std::uint32_t(played_ % size_);
        written_ = std::max(written_, played_ + (offset + size_ - here) % size_ + bytes);
        overtaken_ = played_ > written_;
    }

    IDirectSoundBuffer* buffer_;
    std::uint32_t size_;
    std::uint32_t bytesPerSecond_;
    bool locked_ = false;
    LockedRegions lockedRegions_;
    std::uint32_t lockedOffset_ = 0;
    bool playing_ = false;
    Clock::time_point lastLook_{};
    std::uint32_t lastCursor_ = 0;
    std::uint64_t played_ = 0;
    std::uint64_t written_ = 0;
    bool overtaken_ = false;
    std::atomic<std::uint64_t> underruns_{0};
};

// A device taken for the program's use that gave no primary buffer, so no
// format could be set and no ring is made: the music goes on unheard. Its
// ring is plain memory, and its play cursor moves at the format's byte rate
// from the open on, so the writer keeps the pace it would have on a device.
class SilentRing {
  public:
    using Clock = std::chrono::steady_clock;

    SilentRing(std::uint32_t size, std::uint32_t bytesPerSecond)
        : ring_(size, 128), bytesPerSecond_(bytesPerSecond), start_(Clock::now()) {}

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) {
        const auto size = std::uint32_t(ring_.size());
        if (locked_ || offset >= size || bytes == 0 || bytes > size) {
            return false;
        }
        regions = splitRing(ring_.data(), size, offset, bytes);
        locked_ = true;
        return true;
    }
    bool unlock() {
        const bool was = locked_;
        locked_ = false;
        return was;
    }
    bool playCursor(std::uint32_t& offset) const {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        offset = std::uint32_t(std::uint64_t(seconds * bytesPerSecond_) % ring_.size());
        return true;
    }

  private:
    std::vector<std::uint8_t> ring_;
    std::uint32_t bytesPerSecond_;
    Clock::time_point start_;
    bool locked_ = false;
};

// The device, its primary buffer and the ring (or, without a primary buffer,
// the silent ring). Destruction stops and releases the primary buffer, then
// the ring, then the device.
class DsoundOutput : public AudioOutput {
  public:
    explicit DsoundOutput(IDirectSound* sound) : sound_(sound) {}
    DsoundOutput(const DsoundOutput&) = delete;
    DsoundOutput& operator=(const DsoundOutput&) = delete;
    ~DsoundOutput() override {
        if (primary_ != nullptr) {
            primary_->Stop();
            primary_->Release();
        }
        ring_.reset();
        sound_->Release();
    }

    // The device's set-up, in DirectSound's order: exclusive use for the
    // game's window, the primary buffer and its format, then the ring.
    bool open(const AudioFormat& format, std::uint32_t ringBytes) {
        HWND owner = win32::soundOwner.load();
        if (owner == nullptr) {
            owner = GetDesktopWindow();
        }
        const bool cooperative = SUCCEEDED(sound_->SetCooperativeLevel(owner, DSSCL_EXCLUSIVE));
        WAVEFORMATEX wave = toWaveFormatEx(format);
        DSBUFFERDESC1 primary = describe(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
        if (FAILED(sound_->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&primary), &primary_,
                                             nullptr)) ||
            primary_ == nullptr) {
            primary_ = nullptr;
            // Granted to this program but with no way to set a format: the
            // music runs, unheard.
            if (!cooperative) {
                return false;
            }
            silent_ = std::make_unique<SilentRing>(ringBytes, format.bytesPerSecond());
            return true;
        }
        // Not checked: a device that keeps a format of its own converts the
        // ring's.
        primary_->SetFormat(&wave);
        primary_->Play(0, 0, 0);
        if (!cooperative) {
            return false;
        }
        DSBUFFERDESC1 stream = describe(kStreamCaps, DWORD(ringBytes), &wave);
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(sound_->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&stream), &buffer,
                                             nullptr)) ||
            buffer == nullptr) {
            return false;
        }
        ring_ = std::make_unique<DsoundRing>(buffer, ringBytes, format.bytesPerSecond());
        return ring_->prefillAndPlay(format.framesPerSecond);
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) override {
        return ring_ ? ring_->lock(offset, bytes, regions) : silent_->lock(offset, bytes, regions);
    }
    bool unlock() override { return ring_ ? ring_->unlock() : silent_->unlock(); }
    bool playCursor(std::uint32_t& offset) override {
        return ring_ ? ring_->playCursor(offset) : silent_->playCursor(offset);
    }
    std::uint64_t underruns() const override { return ring_ ? ring_->underruns() : 0; }

  private:
    IDirectSound* sound_;
    IDirectSoundBuffer* primary_ = nullptr;
    std::unique_ptr<DsoundRing> ring_;
    std::unique_ptr<SilentRing> silent_;
};

class DsoundAudioSystem : public AudioSystem {
  public:
    std::unique_ptr<AudioOutput> openOutput(const AudioFormat& format,
                                            std::uint32_t ringBytes) override {
        if (ringBytes == 0) {
            return nullptr;
        }
        IDirectSound* sound = nullptr;
        HRESULT result = DirectSoundCreate(nullptr, &sound, nullptr);
        if (sound == nullptr || (FAILED(result) && result != DSERR_ALREADYINITIALIZED)) {
            return nullptr;
        }
        // A device made by DirectSoundCreate is set up already; the answer
        // that says so counts as success.
        result = sound->Initialize(nullptr);
        if (FAILED(result) && result != DSERR_ALREADYINITIALIZED) {
            sound->Release();
            return nullptr;
        }
        auto output = std::make_unique<DsoundOutput>(sound);
        if (!output->open(format, ringBytes)) {
            return nullptr;
        }
        return output;
    }
};

} // namespace

AudioSystem& systemAudio() {
    static DsoundAudioSystem system;
    return system;
}

} // namespace platform

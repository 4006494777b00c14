// The system's audio output on Windows: DirectSound. The default output
// device, taken for the game's window, a primary buffer that sets the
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
#include <memory>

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

WAVEFORMATEX toWaveFormatEx(const WaveFormat& format) {
    WAVEFORMATEX wave{};
    wave.wFormatTag = format.formatTag;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.samplesPerSecond;
    wave.nAvgBytesPerSec = format.averageBytesPerSecond;
    wave.nBlockAlign = format.blockAlign;
    wave.wBitsPerSample = format.bitsPerSample;
    wave.cbSize = format.extraSize;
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

// The primary buffer: the device's format and the device's own playing.
// It has no ring of its own here.
class DsoundPrimaryBuffer : public SoundBuffer {
  public:
    explicit DsoundPrimaryBuffer(IDirectSoundBuffer* buffer) : buffer_(buffer) {}
    ~DsoundPrimaryBuffer() override { buffer_->Release(); }
    DsoundPrimaryBuffer(const DsoundPrimaryBuffer&) = delete;
    DsoundPrimaryBuffer& operator=(const DsoundPrimaryBuffer&) = delete;

    bool setFormat(const WaveFormat& format) override {
        WAVEFORMATEX wave = toWaveFormatEx(format);
        return SUCCEEDED(buffer_->SetFormat(&wave));
    }
    bool play(bool) override { return SUCCEEDED(buffer_->Play(0, 0, 0)); }
    bool stop() override { return SUCCEEDED(buffer_->Stop()); }
    bool lock(std::uint32_t, std::uint32_t, LockedRegions&) override { return false; }
    bool unlock(const LockedRegions&) override { return false; }
    bool playCursor(std::uint32_t&) override { return false; }
    bool setVolume(std::int32_t hundredthsOfDb) override {
        return SUCCEEDED(buffer_->SetVolume(LONG(hundredthsOfDb)));
    }
    bool setPan(std::int32_t pan) override { return SUCCEEDED(buffer_->SetPan(LONG(pan))); }
    bool setFrequency(std::uint32_t hz) override {
        return SUCCEEDED(buffer_->SetFrequency(DWORD(hz)));
    }

  private:
    IDirectSoundBuffer* buffer_;
};

// The ring. DirectSound reports no underruns, so the buffer counts them from
// the writer's side: it follows the device's play position and the end of
// what was written as running byte counts (not offsets in the ring), and an
// underrun is the play position passing the written end. Both counts move
// only on the writer's thread, in playCursor() and unlock().
class DsoundStreamBuffer : public SoundBuffer {
  public:
    using Clock = std::chrono::steady_clock;

    DsoundStreamBuffer(IDirectSoundBuffer* buffer, std::uint32_t size, std::uint32_t bytesPerSecond)
        : buffer_(buffer), size_(size), bytesPerSecond_(bytesPerSecond) {}
    ~DsoundStreamBuffer() override {
        if (locked_)
            unlockLocked();
        buffer_->Release();
    }
    DsoundStreamBuffer(const DsoundStreamBuffer&) = delete;
    DsoundStreamBuffer& operator=(const DsoundStreamBuffer&) = delete;

    bool setFormat(const WaveFormat&) override { return false; }

    bool play(bool looping) override {
        if (FAILED(buffer_->Play(0, 0, looping ? DSBPLAY_LOOPING : 0)))
            return false;
        if (!playing_) {
            playing_ = true;
            lastLook_ = Clock::now();
        }
        return true;
    }

    bool stop() override {
        playing_ = false;
        return SUCCEEDED(buffer_->Stop());
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions) override {
        if (locked_ || offset >= size_ || bytes == 0 || bytes > size_)
            return false;
        void* first = nullptr;
        DWORD firstBytes = 0;
        void* second = nullptr;
        DWORD secondBytes = 0;
        if (FAILED(buffer_->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0)))
            return false;
        regions.first = static_cast<std::uint8_t*>(first);
        regions.firstBytes = std::uint32_t(firstBytes);
        regions.second = secondBytes != 0 ? static_cast<std::uint8_t*>(second) : nullptr;
        regions.secondBytes = regions.second != nullptr ? std::uint32_t(secondBytes) : 0;
        locked_ = true;
        lockedRegions_ = regions;
        lockedOffset_ = offset;
        return true;
    }

    bool unlock(const LockedRegions&) override {
        // DirectSound wants back exactly the regions it gave, whatever the
        // caller hands in.
        if (!locked_)
            return false;
        const std::uint32_t bytes = lockedRegions_.firstBytes + lockedRegions_.secondBytes;
        if (!unlockLocked())
            return false;
        noteWrite(lockedOffset_, bytes);
        return true;
    }

    bool playCursor(std::uint32_t& offset) override {
        DWORD play = 0;
        DWORD write = 0;
        if (FAILED(buffer_->GetCurrentPosition(&play, &write)))
            return false;
        offset = std::uint32_t(play) % size_;
        notePlayed(offset);
        return true;
    }

    bool setVolume(std::int32_t hundredthsOfDb) override {
        return SUCCEEDED(buffer_->SetVolume(LONG(hundredthsOfDb)));
    }
    bool setPan(std::int32_t pan) override { return SUCCEEDED(buffer_->SetPan(LONG(pan))); }
    bool setFrequency(std::uint32_t hz) override {
        return SUCCEEDED(buffer_->SetFrequency(DWORD(hz)));
    }

    std::uint64_t underruns() const override { return underruns_.load(); }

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
            if (expected > 0.75 * double(size_) && expected > double(advance) + double(size_) / 2)
                laps = std::uint64_t((expected - double(advance)) / double(size_) + 0.5);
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

class DsoundDevice : public AudioDevice {
  public:
    explicit DsoundDevice(IDirectSound* sound) : sound_(sound) {}
    ~DsoundDevice() override { sound_->Release(); }
    DsoundDevice(const DsoundDevice&) = delete;
    DsoundDevice& operator=(const DsoundDevice&) = delete;

    bool setCooperativeLevel(bool exclusive) override {
        HWND owner = win32::soundOwner.load();
        if (owner == nullptr)
            owner = GetDesktopWindow();
        return SUCCEEDED(
            sound_->SetCooperativeLevel(owner, exclusive ? DSSCL_EXCLUSIVE : DSSCL_NORMAL));
    }

    std::unique_ptr<SoundBuffer> createPrimaryBuffer() override {
        DSBUFFERDESC1 description = describe(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(sound_->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&description), &buffer,
                                             nullptr)) ||
            buffer == nullptr)
            return nullptr;
        return std::make_unique<DsoundPrimaryBuffer>(buffer);
    }

    std::unique_ptr<SoundBuffer> createStreamBuffer(const WaveFormat& format,
                                                    std::uint32_t bytes) override {
        if (bytes == 0)
            return nullptr;
        WAVEFORMATEX wave = toWaveFormatEx(format);
        DSBUFFERDESC1 description = describe(kStreamCaps, DWORD(bytes), &wave);
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(sound_->CreateSoundBuffer(reinterpret_cast<DSBUFFERDESC*>(&description), &buffer,
                                             nullptr)) ||
            buffer == nullptr)
            return nullptr;
        return std::make_unique<DsoundStreamBuffer>(buffer, bytes, format.averageBytesPerSecond);
    }

  private:
    IDirectSound* sound_;
};

class DsoundAudioSystem : public AudioSystem {
  public:
    std::unique_ptr<AudioDevice> openDevice() override {
        IDirectSound* sound = nullptr;
        HRESULT result = DirectSoundCreate(nullptr, &sound, nullptr);
        if (sound == nullptr || (FAILED(result) && result != DSERR_ALREADYINITIALIZED))
            return nullptr;
        // A device made by DirectSoundCreate is set up already; the answer
        // that says so counts as success.
        result = sound->Initialize(nullptr);
        if (FAILED(result) && result != DSERR_ALREADYINITIALIZED) {
            sound->Release();
            return nullptr;
        }
        return std::make_unique<DsoundDevice>(sound);
    }
};

} // namespace

AudioSystem& systemAudio() {
    static DsoundAudioSystem system;
    return system;
}

} // namespace platform

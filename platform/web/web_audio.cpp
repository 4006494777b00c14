#include "platform/audio_device.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Frames the page's audio callback asks for at a time.
constexpr int kCallbackFrames = 2048;

// Makes the page's AudioContext at `rate` with a ScriptProcessorNode whose
// callback fills `channels` output channels from the 8-bit bytes that
// derivar_audio_fill() hands it. 0 when the page has no audio or refuses.
// A context made before any user gesture stays suspended: the page resumes
// it on the first key or click.
EM_JS(int, openPageAudio, (int rate, int channels, int frames), {
    try {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
            return 0;
        }
        var context = new Context({sampleRate : rate});
        var node = context.createScriptProcessor(frames, 0, channels);
        node.onaudioprocess = function(e) {
            var out = e.outputBuffer;
            var n = out.length;
            var at = Module._derivar_audio_fill(n);
            var bytes = HEAPU8.subarray(at, at + n * channels);
            if (Module.audioTap) {
                Module.audioTap(bytes);
            }
            for (var c = 0; c < channels; ++c) {
                var data = out.getChannelData(c);
                for (var i = 0; i < n; ++i) {
                    data[i] = (bytes[i * channels + c] - 128) / 128;
                }
            }
        };
        node.connect(context.destination);
        Module.pageAudio = {context : context, node : node};
        if (Module.onAudioOpened) {
            Module.onAudioOpened(context);
        }
        return 1;
    } catch (error) {
        return 0;
    }
});

EM_JS(void, closePageAudio, (), {
    if (Module.pageAudio) {
        Module.pageAudio.node.disconnect();
        Module.pageAudio.context.close();
        Module.pageAudio = null;
    }
});

class WebAudioOutput;
WebAudioOutput* openOutput = nullptr;
void (*refill)(void*) = nullptr;
void* refillContext = nullptr;

// The ring lives in the program's memory; the page's callback takes its
// bytes from the play position on, as a sound card's DMA would.
class WebAudioOutput final : public platform::AudioOutput {
  public:
    WebAudioOutput(std::uint32_t ringBytes, std::uint16_t channels)
        : ring_(ringBytes, 128), channels_(channels) {}
    ~WebAudioOutput() override {
        closePageAudio();
        openOutput = nullptr;
    }

    bool lock(std::uint32_t offset, std::uint32_t bytes,
              platform::LockedRegions& regions) override {
        const auto size = static_cast<std::uint32_t>(ring_.size());
        if (offset >= size || bytes == 0 || bytes > size) {
            return false;
        }
        regions = platform::splitRing(ring_.data(), size, offset, bytes);
        writeEnd_ = (offset + bytes) % size;
        return true;
    }
    bool unlock() override {
        // Fresh bytes now run from the play position to the end of the write.
        const auto size = static_cast<std::uint32_t>(ring_.size());
        fresh_ = (writeEnd_ + size - play_) % size;
        if (fresh_ == 0) {
            fresh_ = size;
        }
        return true;
    }
    bool playCursor(std::uint32_t& offset) override {
        offset = play_;
        return true;
    }
    std::uint64_t underruns() const override { return underruns_; }

    // The page's callback: `frames` frames from the play position on.
    const std::uint8_t* take(int frames) {
        if (refill != nullptr) {
            refill(refillContext);
        }
        const auto size = static_cast<std::uint32_t>(ring_.size());
        const auto bytes = static_cast<std::uint32_t>(frames) * channels_;
        out_.resize(bytes);
        for (std::uint32_t done = 0; done < bytes;) {
            const std::uint32_t run = std::min(bytes - done, size - play_);
            std::copy_n(ring_.data() + play_, run, out_.data() + done);
            play_ = (play_ + run) % size;
            done += run;
        }
        if (fresh_ < bytes) {
            ++underruns_;
            fresh_ = 0;
        } else {
            fresh_ -= bytes;
        }
        return out_.data();
    }

  private:
    std::vector<std::uint8_t> ring_;
    std::vector<std::uint8_t> out_;
    std::uint16_t channels_;
    std::uint32_t play_ = 0;
    std::uint32_t writeEnd_ = 0;
    // The silence the ring opens with counts as written.
    std::uint32_t fresh_ = static_cast<std::uint32_t>(ring_.size());
    std::uint64_t underruns_ = 0;
};

class WebAudioSystem final : public platform::AudioSystem {
  public:
    std::unique_ptr<platform::AudioOutput> openOutput(const platform::AudioFormat& format,
                                                      std::uint32_t ringBytes) override {
        if (::openOutput != nullptr || ringBytes == 0 || format.channels == 0) {
            return nullptr;
        }
        auto output = std::make_unique<WebAudioOutput>(ringBytes, format.channels);
        ::openOutput = output.get();
        if (openPageAudio(static_cast<int>(format.framesPerSecond), format.channels,
                          kCallbackFrames) == 0) {
            return nullptr;
        }
        return output;
    }
    bool pullsFromRing() const override { return true; }
    void bindRefill(void (*function)(void*), void* context) override {
        refill = function;
        refillContext = context;
    }
};

} // namespace

// Called by the page's audio callback for `frames` frames; returns where
// their bytes are (silence when no output is open).
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* derivar_audio_fill(int frames) {
    static std::vector<std::uint8_t> silence;
    if (openOutput == nullptr) {
        silence.assign(static_cast<std::size_t>(frames) * 2, 128);
        return silence.data();
    }
    return openOutput->take(frames);
}

namespace platform {

AudioSystem& systemAudio() {
    static WebAudioSystem audio;
    return audio;
}

} // namespace platform

#include "music/sequencer.h"

#include "music/module_layout.h"

#include <set>
#include <utility>

namespace {

// True when `number` names a synth instrument of the song.
bool isSynth(const SongModule& song, std::uint8_t number) {
    const Instrument* ins = song.instrument(number);
    return ins != nullptr && ins->isSynth;
}

// Periods of notes -35..48.
constexpr std::uint16_t kPeriods[84] = {
    6848, 6464, 6080, 5760, 5440, 5120, 4832, 4576, 4320, 4064, 3840, 3616, // -35..-24
    3424, 3232, 3040, 2880, 2720, 2560, 2416, 2288, 2160, 2032, 1920, 1808, // -23..-12
    1712, 1616, 1520, 1440, 1360, 1280, 1208, 1144, 1080, 1016, 960,  904,  // -11..0
    856,  808,  760,  720,  680,  640,  604,  572,  540,  508,  480,  452,  // 1..12
    428,  404,  380,  360,  340,  320,  302,  286,  270,  254,  240,  226,  // 13..24
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,  // 25..36
    107,  101,  95,   90,   85,   80,   76,   72,   68,   64,   60,   57,   // 37..48
};
constexpr int kLowestNote = -35;
constexpr int kHighestNote = 48;

constexpr std::int16_t kVibratoTable[8] = {0, 64, 128, 64, 0, -64, -128, -64};

constexpr std::uint32_t kPeriodClock = 3506176;

// One step of a table modulator's countdown. A mode of 0 is off. The step is
// due when the countdown was 1 before this tick's decrement; it then restarts
// at the speed, so a speed of 0 wraps to 255 and steps every 256 ticks.
bool modulatorDue(std::uint8_t mode, std::uint8_t& countdown, std::uint8_t speed) {
    if (mode == 0) {
        return false;
    }
    const std::uint8_t before = countdown--;
    if (before != 1) {
        return false;
    }
    countdown = speed;
    return true;
}

// Moves a table modulator to its next position; at the end of the table it
// starts over, and a one-shot (mode 1) switches itself off.
void advanceModulator(std::uint16_t& position, std::uint16_t length, std::uint8_t& mode) {
    ++position;
    if (position == length) {
        position = 0;
        if (mode == 1) {
            mode = 0;
        }
    }
}

} // namespace

std::uint16_t periodOf(int note) {
    // Only -35..48 have a period; notes pushed beyond by transposes or
    // arpeggio offsets play the nearest end of the table instead of reading
    // outside it.
    if (note < kLowestNote) {
        note = kLowestNote;
    }
    if (note > kHighestNote) {
        note = kHighestNote;
    }
    return kPeriods[note - kLowestNote];
}

std::int32_t frequencyOf(std::uint16_t period) {
    if (period == 0) {
        return 0;
    }
    return std::int32_t(std::uint16_t(kPeriodClock / period));
}

Sequencer::Sequencer(const SongModule& song, bool stereo)
    : song_(song), mixer_(&song), stereo_(stereo) {}

void Sequencer::open() {
    // The mixer refuses only a missing song or no channels at all.
    mixer_.open(kVoices, stereo_);
    mixer_.setPan(0, -10000);
    mixer_.setPan(1, 10000);
    mixer_.setPan(2, 10000);
    mixer_.setPan(3, -10000);
}

void Sequencer::close() {
    mixer_.close();
}

void Sequencer::renderChunk() {
    tick();
    mixer_.mixChunk();
}

void Sequencer::setVoiceFrequency(int v, std::uint16_t period) {
    mixer_.setFrequency(std::int16_t(v), frequencyOf(period));
}

bool Sequencer::tick() {
    perTickEffects();
    return countTick();
}

bool Sequencer::countTick() {
    tickCounter_ = std::int16_t(tickCounter_ + 1);
    if (tickCounter_ < speed_) {
        return false;
    }
    readRow();
    triggerNotes();
    ++row_;
    tickCounter_ = 0;
    if (row_ != kPatternRows) {
        return true;
    }
    row_ = 0;
    if (jumpTarget_ != -1) {
        step_ = jumpTarget_;
        jumpTarget_ = -1;
    } else {
        ++step_;
    }
    // The song starts over after its last step. A jump target at or past the
    // step count has no step to play, so it starts the song over too (the
    // equality test alone would let the step run off the table).
    if (step_ >= song_.stepCount) {
        step_ = 0;
    }
    return true;
}

void Sequencer::perTickEffects() {
    if (++arpeggioPhase_ == 3) {
        arpeggioPhase_ = 0;
    }
    vibratoPhase_ = (vibratoPhase_ + 1) & 7;
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices_[v];
        // When the MOD modulator steps it ends the voice's work for this
        // tick: no vibrato, arpeggio or slide either.
        if (isSynth(song_, voice.instrument) && synthModulators(v)) {
            continue;
        }
        if (voice.vibrato != 0) {
            vibrato(v);
        }
        std::uint8_t value = voice.arpeggio;
        if (value == 0 && voice.effect == 0) {
            value = voice.param;
        }
        if (value != 0) {
            arpeggio(v, value);
        }
        if (voice.slide != 0) {
            slide(v);
        }
    }
}

void Sequencer::arpeggio(int v, std::uint8_t value) {
    Voice& voice = voices_[v];
    int offset = 0;
    if (arpeggioPhase_ == 1) {
        offset = value & 15;
    } else if (arpeggioPhase_ == 2) {
        offset = value >> 4;
    }
    voice.period = periodOf(std::int8_t(voice.note + offset));
    setVoiceFrequency(v, voice.period);
}

void Sequencer::slide(int v) {
    Voice& voice = voices_[v];
    voice.period = std::uint16_t(voice.period + voice.slide);
    setVoiceFrequency(v, voice.period);
}

void Sequencer::vibrato(int v) {
    const Voice& voice = voices_[v];
    if (voice.note == 0) {
        return;
    }
    const int offset = kVibratoTable[vibratoPhase_] / int(voice.vibrato);
    setVoiceFrequency(v, std::uint16_t(voice.period + offset));
}

void Sequencer::readRow() {
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices_[v];
        // A step outside the table reads no pattern (pattern 0), and a
        // pattern number of 0 reads as an empty row: the voice rests.
        const auto step = std::uint16_t(step_);
        const std::uint16_t pattern = song_.patternAt(step, std::uint16_t(v));
        const std::int8_t soundTranspose = song_.soundTransposeAt(step, std::uint16_t(v));
        const std::int8_t noteTranspose = song_.noteTransposeAt(step, std::uint16_t(v));
        std::uint8_t cell[kRowSize];
        song_.patternCell(pattern, row_, cell);
        const PatternRow read = readPatternRow(cell);
        std::int8_t note = read.note;
        std::uint8_t instrument = read.instrument;
        const std::uint8_t effect = read.effect;
        const std::uint8_t param = read.param;

        // Effect 10 shields a row from the step's transposes: a high-nibble
        // parameter keeps the note, a low-nibble one the instrument.
        if (noteTranspose != 0 && note != 0 && !(effect == 10 && (param & 0xF0) != 0)) {
            note = std::int8_t(note + noteTranspose);
        }
        if (soundTranspose != 0 && instrument != 0 && !(effect == 10 && (param & 0x0F) != 0)) {
            instrument = std::uint8_t(instrument + soundTranspose);
        }
        std::uint16_t period = 0;
        if (note != 0) {
            period = periodOf(note);
        }

        voice.trigger = 0;
        if (note != 0) {
            if (instrument == 0) {
                instrument = voice.instrument;
            }
            voice.slide = 0;
            voice.arpeggio = 0;
            voice.vibrato = 0;
            // Effects 13..15 are legato: the note changes pitch without
            // restarting the channel.
            if (effect < 13) {
                voice.trigger = 1;
                mixer_.stop(std::int16_t(v));
                voice.adsrPosition = 0;
                voice.egPosition = 0;
                voice.modPosition = 0;
                voice.lfoPosition = 0;
                voice.adsrCountdown = 1;
            }
        }
        voice.newNote = 0;
        if (note != 0) {
            voice.newNote = 1;
            voice.note = note;
            voice.period = period;
            voice.instrument = instrument;
            voice.volume = 0;
            if (const Instrument* ins = song_.instrument(instrument)) {
                voice.volume = ins->isSynth ? ins->synth.volume : std::uint8_t(ins->volume);
            }
        }
        voice.effect = effect;
        voice.param = param;
        applyRowEffect(v);
    }
}

void Sequencer::applyRowEffect(int v) {
    Voice& voice = voices_[v];
    const std::uint8_t param = voice.param;
    switch (voice.effect) {
    case 1: // set volume (the mixer clamps it to 64)
        voice.volume = param;
        mixer_.setVolume(std::int16_t(v), param);
        break;
    case 2: // set speed, ticks per row
        speed_ = param;
        break;
    case 4: // pitch up once
        voice.period = std::uint16_t(voice.period - param);
        setVoiceFrequency(v, voice.period);
        break;
    case 5: // pitch down once
        voice.period = std::uint16_t(voice.period + param);
        setVoiceFrequency(v, voice.period);
        break;
    case 6: // vibrato
        voice.vibrato = param;
        voice.slide = 0;
        voice.arpeggio = 0;
        break;
    case 7: // jump to a step after this pattern
        jumpTarget_ = param;
        break;
    case 8: // slide, per tick
        voice.slide = std::int8_t(param);
        voice.arpeggio = 0;
        voice.vibrato = 0;
        break;
    case 9: // persistent arpeggio
        voice.arpeggio = param;
        voice.slide = 0;
        voice.vibrato = 0;
        break;
    case 11: // change the synth filter type
        voice.fxType = param;
        break;
    case 13: // toggle smoothing, restart the envelope, legato
        voice.fxType ^= 1;
        [[fallthrough]];
    case 14: // restart the envelope, legato
        voice.adsrPosition = 0;
        voice.adsrCountdown = 1;
        if (voice.adsrMode == 0) {
            voice.adsrMode = 1;
        }
        [[fallthrough]];
    case 15: // legato with arpeggio
        voice.arpeggio = param;
        break;
    default: // 0 (arpeggio from the parameter, per tick), 3, 10 and 12: nothing at the row
        break;
    }
}

void Sequencer::triggerNotes() {
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices_[v];
        if (voice.trigger) {
            std::int32_t volume = voice.volume;
            if (isSynth(song_, voice.instrument)) {
                synthSetup(v);
                const SynthSettings& s = song_.instrument(voice.instrument)->synth;
                if (voice.adsrMode != 0) {
                    volume = (song_.tableByte(s.adsrTable, 0) * voice.volume) >> 8;
                }
            }
            // An instrument outside 1..15 makes the mixer do nothing.
            mixer_.trigger(std::int16_t(v), voice.instrument, frequencyOf(voice.period), volume);
        }
        if (voice.period != 0 && voice.newNote) {
            setVoiceFrequency(v, voice.period);
            voice.newNote = 0;
        }
    }
}

void Sequencer::loadWaveform(int v, std::uint8_t table) {
    for (int i = 0; i < kWaveformBufferSize; ++i) {
        waveformBuffers_[v][i] = song_.tableByte(table, std::uint32_t(i));
    }
}

void Sequencer::synthSetup(int v) {
    Voice& voice = voices_[v];
    const SynthSettings& s = song_.instrument(voice.instrument)->synth;
    loadWaveform(v, s.waveformTable);
    voice.adsrMode = s.adsrMode;
    voice.lfoMode = s.lfoMode;
    voice.egMode = s.egMode;
    voice.modMode = s.modMode;
    voice.fxType = s.fxType;
    // Delays count down to the first step; a delay of 255 wraps to 0, which
    // is 256 ticks.
    voice.egCountdown = std::uint8_t(s.egDelay + 1);
    voice.modCountdown = std::uint8_t(s.modDelay + 1);
    voice.lfoCountdown = std::uint8_t(s.lfoDelay + 1);
    voice.fxCountdown = std::uint8_t(s.fxDelay + 1);
    voice.adsrCountdown = s.adsrSpeed;
}

namespace {

// Pulls every byte of the buffer one `step` toward the table byte (or its
// inverse), with 8-bit wrap; a byte already equal moves down.
void morph(std::uint8_t* buffer, const SongModule& song, std::uint8_t table, std::uint8_t step,
           bool invert) {
    for (int i = 0; i < kWaveformBufferSize; ++i) {
        std::uint8_t target = song.tableByte(table, std::uint32_t(i));
        if (invert) {
            target = std::uint8_t(255 - target);
        }
        buffer[i] =
            buffer[i] < target ? std::uint8_t(buffer[i] + step) : std::uint8_t(buffer[i] - step);
    }
}

// Each inner byte becomes the mean of its neighbours, left to right, so the
// left neighbour is already smoothed; the two end bytes stay.
void smooth(std::uint8_t* buffer) {
    for (int k = 1; k < kWaveformBufferSize - 1; ++k) {
        buffer[k] = std::uint8_t((buffer[k - 1] + buffer[k + 1]) >> 1);
    }
}

} // namespace

bool Sequencer::synthModulators(int v) {
    Voice& voice = voices_[v];
    const SynthSettings& s = song_.instrument(voice.instrument)->synth;
    std::uint8_t* buffer = waveformBuffers_[v];
    const auto channel = std::int16_t(v);
    bool changed = false;

    // ADSR: volume envelope.
    if (modulatorDue(voice.adsrMode, voice.adsrCountdown, s.adsrSpeed)) {
        const std::uint8_t level = song_.tableByte(s.adsrTable, voice.adsrPosition);
        mixer_.setVolume(channel, (level * voice.volume) >> 8);
        advanceModulator(voice.adsrPosition, s.adsrLength, voice.adsrMode);
    }
    // LFO: pitch offset from the voice's period; the period itself stays.
    if (modulatorDue(voice.lfoMode, voice.lfoCountdown, s.lfoSpeed)) {
        const int depth = s.lfoDepth != 0 ? s.lfoDepth : 1;
        const int offset = (song_.tableByte(s.lfoTable, voice.lfoPosition) - 128) / depth;
        setVoiceFrequency(v, std::uint16_t(voice.period + offset));
        advanceModulator(voice.lfoPosition, s.lfoLength, voice.lfoMode);
    }
    // EG: a fresh waveform with its first (table byte / 8) bytes inverted.
    if (modulatorDue(voice.egMode, voice.egCountdown, s.egSpeed)) {
        const int inverted = song_.tableByte(s.egTable, voice.egPosition) >> 3;
        loadWaveform(v, s.waveformTable);
        for (int i = 0; i < inverted; ++i) {
            buffer[i] = std::uint8_t(255 - buffer[i]);
        }
        changed = true;
        advanceModulator(voice.egPosition, s.egLength, voice.egMode);
    }
    // FX: smoothing, or morphing toward a table.
    if (voice.fxType != 0) {
        const std::uint8_t before = voice.fxCountdown--;
        if (before == 1) {
            voice.fxCountdown = 1;
            changed = true;
            switch (voice.fxType) {
            case 1:
                smooth(buffer);
                voice.fxCountdown = s.fxParam;
                break;
            case 2:
                morph(buffer, song_, s.waveformTable, s.fxParam, true);
                break;
            case 3:
            case 5:
                morph(buffer, song_, s.waveformTable, s.fxParam, false);
                break;
            case 4:
                morph(buffer, song_, std::uint8_t(s.waveformTable + 1), s.fxParam, false);
                break;
            default:
                break;
            }
        }
    }
    // MOD: one table byte drives the last waveform byte; it shows the buffer
    // and ends the voice's tick.
    if (modulatorDue(voice.modMode, voice.modCountdown, s.modSpeed)) {
        buffer[kWaveformBufferSize - 1] = song_.tableByte(s.modTable, voice.modPosition);
        advanceModulator(voice.modPosition, s.modLength, voice.modMode);
        mixer_.setOverlay(channel, buffer, 0, kWaveformBufferSize);
        return true;
    }
    if (changed) {
        mixer_.setOverlay(channel, buffer, 0, kWaveformBufferSize);
    }
    return false;
}

SongLength songLength(const SongModule& song) {
    SongLength result;
    // A sequencer that is never opened: its mixer has no channels, so the
    // notes it starts go nowhere.
    Sequencer dry(song, false);
    std::set<std::pair<std::int32_t, std::int16_t>> entered; // (step, speed) at row 0
    std::uint64_t firstRow = 0;
    for (std::uint64_t tick = 1;; ++tick) {
        const std::int32_t row = dry.row();
        const std::int32_t step = dry.step();
        const std::int16_t speed = dry.speed();
        if (!dry.countTick()) {
            continue;
        }
        if (firstRow == 0) {
            firstRow = tick;
            result.leadIn = tick - 1;
        }
        if (row != 0) {
            continue;
        }
        if (!entered.insert({step, speed}).second) {
            result.ticks = tick - firstRow;
            result.loopStep = std::uint32_t(step);
            return result;
        }
        ++result.steps;
    }
}

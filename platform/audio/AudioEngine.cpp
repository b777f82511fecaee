/*
 * Mixes the decoders of playing channels into interleaved float output, called from an SDL device
 * callback, from RenderOffline or for the fixed clock. Calls on the main thread create sounds,
 * start and stop channels, and attach peaking equalizer bands. The sounds, channels, bands and
 * stats live under state_, while mixing_ serializes whole mixes and guards the mixer's scratch
 * space and lock-wait counter. For each block the mixer copies what it needs under state_, decodes
 * and filters with the lock released, then retakes it to record wave history and stop channels
 * whose sound ended. Bands pass coefficients by value and ask for a filter reset through a counter
 * that the mixer compares with its own copy.
 */
#include "platform/audio/AudioEngine.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"
#include "platform/window/FixedClock.hpp"

namespace platform {
namespace {

// The mixer handles at most this many frames at once, and scratch_ is sized for one such block.
constexpr std::size_t kBlockFrames = 1024;
constexpr int kDeviceFrames = 1024;

// The engines whose device is open, and whether outputs are paused; the main
// thread's only, as every call on an engine.
std::vector<std::uint32_t> g_openDevices;
// Shared by every engine, so a pause also covers devices opened later: Init opens new devices
// paused while this is set.
bool g_outputsPaused = false;

// Clamps rather than rejects: a centre of 30000 becomes 22000, a bandwidth of 0 becomes 0.05, and
// any other index, the gain, is kept within 0.0001..10000.
float ClampParameter(int index, float value) {
    switch (index) {
        case EqCentre: return std::clamp(value, 20.0f, 22000.0f);
        case EqBandwidth: return std::clamp(value, 0.05f, 10.0f);
        default: return std::clamp(value, 0.0001f, 10000.0f);
    }
}

}  // namespace

// An equalizer band, shared between bands_ and the mixer's chains, so a band released while a
// block is mixing lives on until the mixer drops it.
struct AudioEngine::Band {
    float centre = 8000.0f;
    float bandwidth = 1.0f;
    float gain = 1.0f;
    bool active = true;
    std::uint32_t channel = 0;        // the channel whose path holds the band, or 0
    BiquadCoefficients coefficients;  // valid while not bypassed
    std::uint64_t resetCount = 0;     // bumped whenever the filter must start from rest

    // Touched by the mixer only.
    StereoBiquad filter;
    // The resetCount the mixer last acted on; when the two differ, the mixer resets filter before
    // the next block.
    std::uint64_t mixerResetCount = 0;

    // The mixer skips bypassed bands, and a gain of exactly 1.0 counts as bypassed even while the
    // band is active.
    bool Bypassed() const { return !active || gain == 1.0f; }
    void Recalculate() {
        // Coefficients are recomputed only while the band is not bypassed; every setter calls this
        // after its change, so they are current whenever the band leaves bypass.
        if (!Bypassed()) coefficients = MakePeakingCoefficients(kSampleRate, centre, bandwidth, gain);
    }
};

struct AudioEngine::Sound {
    std::shared_ptr<AudioDecoder> decoder;
    // The channel playing this sound, or 0 when it is idle; a sound plays on at most one channel
    // at a time.
    std::uint32_t channel = 0;
};

struct AudioEngine::Channel {
    std::uint32_t sound = 0;
    // Shares the sound's decoder, so a sound played again after a stop continues where its decoder
    // left off.
    std::shared_ptr<AudioDecoder> decoder;
    std::vector<std::uint32_t> effects;  // signal order
    // A ring of the last kWaveHistory mixed samples for each output channel, written by the mixer
    // and read by GetWaveData.
    std::array<std::array<float, kWaveHistory>, kOutputChannels> history{};
    std::size_t historyEnd = 0;  // where the next sample goes
};

// The mixer's copy of one channel for the current block, taken under state_ so that decoding and
// filtering can run without the lock.
struct AudioEngine::MixChannel {
    struct Link {
        std::shared_ptr<Band> band;
        // Copied under the lock, so the filter never reads coefficients that the main thread may
        // be rewriting.
        BiquadCoefficients coefficients;
        std::uint64_t resetCount = 0;
    };
    std::uint32_t id = 0;
    std::shared_ptr<AudioDecoder> decoder;
    std::vector<Link> chain;  // the active bands only
};

AudioEngine::AudioEngine() = default;

// The journal is cleared first, so closing from the destructor adds no entry.
AudioEngine::~AudioEngine() {
    journal_ = nullptr;
    if (initialised_) Close();
}

void AudioEngine::SetJournal(std::vector<AudioCall>* journal) { journal_ = journal; }

void AudioEngine::AppendToJournal(AudioOp op, std::uint32_t target, std::uint32_t other, float value) {
    if (journal_) journal_->push_back({op, target, other, value});
}

bool AudioEngine::Init(int maxChannels, Output output) {
    // Every call is journalled, including calls that then fail.
    AppendToJournal(AudioOp::Init, 0, 0, static_cast<float>(maxChannels));
    // A second Init without a Close fails, as does a channel limit below one.
    if (initialised_ || maxChannels < 1) return false;
    maxChannels_ = maxChannels;
    scratch_.assign(kBlockFrames * kOutputChannels, 0.0f);
    // Reserving one entry per allowed channel keeps emplace_back in MixBlock from reallocating.
    mixList_.reserve(static_cast<std::size_t>(maxChannels));
    {
        std::lock_guard lock(state_);
        stats_ = {};
        // Held because the device callback writes stats_ and lastCallbackStart_.
        lastCallbackStart_ = 0;
    }
    longestLockWait_ = 0;
    initialised_ = true;

    // On the fixed clock the loop mixes the music frame by frame; nothing is played.
    if (output == Output::Device && FixedClockRunning()) {
        AttachToFixedClock(*this);
        output = Output::None;
    }
    // SDL_InitSubSystem returns 0 on success; when it fails, the engine still initialises, only
    // without a device.
    if (output == Output::Device && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        sdlAudioStarted_ = true;
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = kOutputChannels;
        want.samples = kDeviceFrames;
        want.callback = &AudioEngine::DeviceCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        deviceId_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (deviceId_ != 0) {
            {
                std::lock_guard lock(state_);
                // Taken from what SDL granted: 1024 samples at 48000 Hz gives about 21.3 ms.
                stats_.bufferMs = 1000.0 * have.samples / have.freq;
            }
            // SDL opens devices paused, so this starts playback unless outputs are paused for all
            // engines.
            SDL_PauseAudioDevice(deviceId_, g_outputsPaused ? 1 : 0);
            g_openDevices.push_back(deviceId_);
        } else {
            // Without a device the subsystem is released again, and Init still returns true with
            // HasOutputDevice false.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudioStarted_ = false;
        }
    }
    return true;
}

bool AudioEngine::Close() {
    AppendToJournal(AudioOp::Close, 0);
    if (!initialised_) return false;
    DetachFromFixedClock(*this);
    // Closing the device waits for a running callback, which takes state_: hold nothing here.
    if (deviceId_ != 0) {
        g_openDevices.erase(std::remove(g_openDevices.begin(), g_openDevices.end(), deviceId_), g_openDevices.end());
        SDL_CloseAudioDevice(deviceId_);
        deviceId_ = 0;
    }
    if (sdlAudioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioStarted_ = false;
    }
    // mixing_ is taken before state_, the order that Mix and MixBlock use, so waiting for a mix in
    // progress cannot deadlock.
    std::lock_guard mixLock(mixing_);
    std::lock_guard lock(state_);
    channels_.clear();
    sounds_.clear();
    bands_.clear();
    // Clearing mixList_ releases the mixer's remaining references to decoders and bands.
    mixList_.clear();
    initialised_ = false;
    return true;
}

void AudioEngine::PauseOutputs(bool paused) {
    g_outputsPaused = paused;
    for (const std::uint32_t device : g_openDevices) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

bool AudioEngine::OutputsPaused() { return g_outputsPaused; }

bool AudioEngine::IsInitialised() const { return initialised_; }
bool AudioEngine::HasOutputDevice() const { return deviceId_ != 0; }

bool AudioEngine::CreateEqualizer(EffectHandle& out) {
    out = {};
    if (initialised_) {
        // The band is allocated before locking so the lock is held briefly; out stays empty when
        // the engine is not initialised.
        auto band = std::make_shared<Band>();
        std::lock_guard lock(state_);
        out.id = NextId();
        bands_.emplace(out.id, std::move(band));
    }
    AppendToJournal(AudioOp::CreateEqualizer, out.id);
    return static_cast<bool>(out);
}

bool AudioEngine::SetParameter(EffectHandle effect, int index, float value) {
    AppendToJournal(AudioOp::SetParameter, effect.id, static_cast<std::uint32_t>(index), value);
    // Only the equalizer's parameter indices are accepted, and NaN is rejected before any
    // clamping.
    if (index < EqCentre || index > EqGain || std::isnan(value)) return false;
    std::lock_guard lock(state_);
    auto it = bands_.find(effect.id);
    if (it == bands_.end()) return false;
    Band& band = *it->second;
    const bool wasBypassed = band.Bypassed();
    const float v = ClampParameter(index, value);
    if (index == EqCentre) band.centre = v;
    if (index == EqBandwidth) band.bandwidth = v;
    if (index == EqGain) band.gain = v;
    // Leaving bypass asks the mixer to reset the filter, so it does not resume from old state; a
    // gain change from 1.0 to 2.0 bumps the counter, one from 2.0 to 3.0 does not.
    if (wasBypassed && !band.Bypassed()) ++band.resetCount;
    band.Recalculate();
    return true;
}

bool AudioEngine::GetParameter(EffectHandle effect, int index, float& value) const {
    std::lock_guard lock(state_);
    auto it = bands_.find(effect.id);
    if (it == bands_.end() || index < EqCentre || index > EqGain) return false;
    const Band& band = *it->second;
    // Reports the stored value, which is the clamped one.
    value = index == EqCentre ? band.centre : index == EqBandwidth ? band.bandwidth : band.gain;
    return true;
}

bool AudioEngine::SetActive(EffectHandle effect, bool active) {
    AppendToJournal(AudioOp::SetActive, effect.id, 0, active ? 1.0f : 0.0f);
    std::lock_guard lock(state_);
    auto it = bands_.find(effect.id);
    if (it == bands_.end()) return false;
    Band& band = *it->second;
    const bool wasBypassed = band.Bypassed();
    band.active = active;
    if (wasBypassed && !band.Bypassed()) ++band.resetCount;
    band.Recalculate();
    return true;
}

bool AudioEngine::IsActive(EffectHandle effect) const {
    std::lock_guard lock(state_);
    auto it = bands_.find(effect.id);
    return it != bands_.end() && it->second->active;
}

// Needs state_ held. Erases the first entry in the channel's effect list that holds this very
// Band, and clears the link even when the channel no longer exists.
void AudioEngine::DetachLocked(Band& band) {
    if (band.channel == 0) return;
    auto it = channels_.find(band.channel);
    if (it != channels_.end()) {
        auto& effects = it->second.effects;
        for (auto e = effects.begin(); e != effects.end(); ++e) {
            if (bands_.count(*e) && bands_.at(*e).get() == &band) {
                effects.erase(e);
                break;
            }
        }
    }
    band.channel = 0;
}

bool AudioEngine::AddEffect(ChannelHandle channel, EffectHandle effect) {
    AppendToJournal(AudioOp::AddEffect, channel.id, effect.id);
    std::lock_guard lock(state_);
    auto c = channels_.find(channel.id);
    auto b = bands_.find(effect.id);
    if (c == channels_.end() || b == bands_.end()) return false;
    Band& band = *b->second;
    // Detaching first keeps a band on one channel and at most once in its list, even when it is
    // added to the same channel again; it then goes last in signal order.
    DetachLocked(band);
    c->second.effects.push_back(effect.id);
    band.channel = channel.id;
    // Always reset, because the filter's stored state belongs to whatever signal it processed
    // before.
    ++band.resetCount;
    return true;
}

bool AudioEngine::RemoveEffect(EffectHandle effect) {
    AppendToJournal(AudioOp::RemoveEffect, effect.id);
    std::lock_guard lock(state_);
    auto b = bands_.find(effect.id);
    if (b == bands_.end()) return false;
    // The band stays in bands_ and can be added again.
    DetachLocked(*b->second);
    return true;
}

bool AudioEngine::ReleaseEffect(EffectHandle effect) {
    AppendToJournal(AudioOp::ReleaseEffect, effect.id);
    // Declared before the lock, so it is destroyed after the lock is released; a block being mixed
    // may still hold the band and free it last.
    std::shared_ptr<Band> released;  // freed outside the lock
    std::lock_guard lock(state_);
    auto b = bands_.find(effect.id);
    if (b == bands_.end()) return false;
    DetachLocked(*b->second);
    released = std::move(b->second);
    bands_.erase(b);
    return true;
}

std::vector<EffectHandle> AudioEngine::ChannelEffects(ChannelHandle channel) const {
    std::vector<EffectHandle> result;
    std::lock_guard lock(state_);
    auto c = channels_.find(channel.id);
    if (c != channels_.end()) {
        for (std::uint32_t id : c->second.effects) result.push_back({id});
    }
    return result;
}

bool AudioEngine::SetStreamBufferSize(std::uint32_t bytes) {
    AppendToJournal(AudioOp::SetStreamBufferSize, 0, 0, static_cast<float>(bytes));
    if (!initialised_ || bytes == 0) return false;
    // Applies to streams opened from files afterwards; streams already open keep their buffers.
    streamBufferBytes_ = bytes;
    return true;
}

std::uint32_t AudioEngine::StreamBufferSize() const { return streamBufferBytes_; }

bool AudioEngine::CreateStreamFromMemory(const void* data, std::size_t size, SoundHandle& out) {
    out = {};
    if (initialised_) {
        // When openFromMemory_ is set, it replaces the built-in opener; opening runs before state_
        // is taken.
        std::shared_ptr<AudioDecoder> decoder = openFromMemory_ ? openFromMemory_(data, size, kSampleRate)
                                                                : OpenDecoderFromMemory(data, size, kSampleRate);
        if (decoder) {
            std::lock_guard lock(state_);
            out.id = NextId();
            sounds_.emplace(out.id, Sound{std::move(decoder), 0});
        }
    }
    // The last argument tells memory streams (0) from file streams (1) in the journal.
    AppendToJournal(AudioOp::CreateStream, out.id, 0);
    return static_cast<bool>(out);
}

bool AudioEngine::CreateStreamFromFile(const std::filesystem::path& path, SoundHandle& out) {
    out = {};
    if (initialised_) {
        std::shared_ptr<AudioDecoder> decoder = OpenDecoderFromFile(path, streamBufferBytes_, kSampleRate);
        if (decoder) {
            std::lock_guard lock(state_);
            out.id = NextId();
            sounds_.emplace(out.id, Sound{std::move(decoder), 0});
        }
    }
    AppendToJournal(AudioOp::CreateStream, out.id, 1);
    return static_cast<bool>(out);
}

bool AudioEngine::ReleaseSound(SoundHandle sound) {
    AppendToJournal(AudioOp::ReleaseSound, sound.id);
    std::shared_ptr<AudioDecoder> released;  // freed outside the lock
    std::lock_guard lock(state_);
    auto s = sounds_.find(sound.id);
    if (s == sounds_.end()) return false;
    // A playing sound is stopped first, which also unlinks its bands.
    if (s->second.channel != 0) StopLocked(s->second.channel);
    // Moved out under the lock but destroyed after it; a block being mixed may keep the decoder
    // until that block ends.
    released = std::move(s->second.decoder);
    sounds_.erase(s);
    return true;
}

std::size_t AudioEngine::SoundCount() const {
    std::lock_guard lock(state_);
    return sounds_.size();
}

bool AudioEngine::PlaySound(SoundHandle sound, ChannelHandle& out) {
    out = {};
    {
        std::lock_guard lock(state_);
        auto s = sounds_.find(sound.id);
        // Fails when the sound does not exist, is already playing, or when maxChannels_ channels
        // are already playing.
        if (s != sounds_.end() && s->second.channel == 0 && channels_.size() < static_cast<std::size_t>(maxChannels_)) {
            out.id = NextId();
            Channel& channel = channels_[out.id];
            channel.sound = sound.id;
            channel.decoder = s->second.decoder;
            s->second.channel = out.id;
        }
    }
    // Journalled after the lock, with the new channel id or the empty handle.
    AppendToJournal(AudioOp::PlaySound, sound.id, out.id);
    return static_cast<bool>(out);
}

// Needs state_ held. Unlinks the channel's bands so they can be added elsewhere, and marks its
// sound idle so it can be played again.
void AudioEngine::StopLocked(std::uint32_t channelId) {
    auto c = channels_.find(channelId);
    if (c == channels_.end()) return;
    for (std::uint32_t e : c->second.effects) {
        auto b = bands_.find(e);
        if (b != bands_.end()) b->second->channel = 0;
    }
    auto s = sounds_.find(c->second.sound);
    if (s != sounds_.end()) s->second.channel = 0;
    channels_.erase(c);
}

bool AudioEngine::Stop(ChannelHandle channel) {
    AppendToJournal(AudioOp::Stop, channel.id);
    std::lock_guard lock(state_);
    if (!channels_.count(channel.id)) return false;
    StopLocked(channel.id);
    return true;
}

bool AudioEngine::IsPlaying(ChannelHandle channel) const {
    std::lock_guard lock(state_);
    return channels_.count(channel.id) != 0;
}

std::size_t AudioEngine::PlayingCount() const {
    std::lock_guard lock(state_);
    return channels_.size();
}

bool AudioEngine::GetWaveData(ChannelHandle channel, float* out, int count, int channelOffset) const {
    // count must fit in the history ring, and channelOffset must name an output channel.
    if (!out || count < 1 || count > kWaveHistory || channelOffset < 0 || channelOffset >= kOutputChannels) {
        return false;
    }
    std::lock_guard lock(state_);
    auto c = channels_.find(channel.id);
    if (c == channels_.end()) return false;
    const auto& history = c->second.history[static_cast<std::size_t>(channelOffset)];
    // Steps back count samples from the write position, wrapping round. With a ring of 8,
    // historyEnd 3 and count 5, reading starts at 6 and returns samples 6, 7, 0, 1 and 2, oldest
    // first.
    std::size_t at = (c->second.historyEnd + kWaveHistory - static_cast<std::size_t>(count)) % kWaveHistory;
    for (int i = 0; i < count; ++i) {
        out[i] = history[at];
        at = (at + 1) % kWaveHistory;
    }
    return true;
}

bool AudioEngine::RenderOffline(float* interleavedStereo, std::size_t frames) {
    // Zero frames with a null buffer is allowed and mixes nothing.
    if (!initialised_ || (!interleavedStereo && frames > 0)) return false;
    Mix(interleavedStereo, frames);
    return true;
}

// Runs on SDL's audio thread and takes the engine's locks like any other mix.
void AudioEngine::DeviceCallback(void* self, std::uint8_t* stream, int len) {
    auto* engine = static_cast<AudioEngine*>(self);
    const std::uint64_t start = SDL_GetPerformanceCounter();
    // len is in bytes, and each frame holds kOutputChannels floats.
    const std::size_t frames = static_cast<std::size_t>(len) / (sizeof(float) * kOutputChannels);
    engine->Mix(reinterpret_cast<float*>(stream), frames);
    const std::uint64_t end = SDL_GetPerformanceCounter();

    const double toMs = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    const double tookMs = static_cast<double>(end - start) * toMs;
    double lockWaitMs = 0.0;
    {
        // LockTimed writes longestLockWait_ under mixing_, so it is read under the same lock.
        std::lock_guard mixLock(engine->mixing_);
        lockWaitMs = static_cast<double>(engine->longestLockWait_) * toMs;
    }
    std::lock_guard lock(engine->state_);
    MixStats& s = engine->stats_;
    s.longestLockWaitMs = lockWaitMs;
    ++s.callbacks;
    s.framesMixed += frames;
    // Late means mixing took longer than the audio it produced lasts: 1024 frames at 48000 Hz
    // allow about 21.3 ms.
    if (tookMs > 1000.0 * static_cast<double>(frames) / kSampleRate) ++s.lateCallbacks;
    s.longestCallbackMs = std::max(s.longestCallbackMs, tookMs);
    // The first callback after Init has no earlier start, so it records no gap.
    if (engine->lastCallbackStart_ != 0) {
        s.longestGapMs = std::max(s.longestGapMs, static_cast<double>(start - engine->lastCallbackStart_) * toMs);
    }
    engine->lastCallbackStart_ = start;
}

MixStats AudioEngine::DeviceStats() const {
    std::lock_guard lock(state_);
    return stats_;
}

void AudioEngine::Mix(float* out, std::size_t frames) {
    // Serializes mixes from the device, RenderOffline and the fixed clock, since they share
    // scratch_, mixList_ and the bands' filters.
    std::lock_guard mixLock(mixing_);
    for (std::size_t done = 0; done < frames;) {
        // Blocks are at most kBlockFrames long because scratch_ holds one block: 2500 frames mix
        // as 1024, 1024 and 452.
        const std::size_t n = std::min(kBlockFrames, frames - done);
        MixBlock(out + done * kOutputChannels, n);
        done += n;
    }
}

// Called with mixing_ held. Only a contested lock is timed, and the longest wait is kept in
// performance-counter ticks.
void AudioEngine::LockTimed(std::unique_lock<std::mutex>& lock) {
    if (lock.try_lock()) return;
    const std::uint64_t start = SDL_GetPerformanceCounter();
    lock.lock();
    longestLockWait_ = std::max(longestLockWait_, SDL_GetPerformanceCounter() - start);
}

void AudioEngine::MixBlock(float* out, std::size_t frames) {
    // Silence goes in first, so an early return still leaves the block filled.
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    if (scratch_.size() < frames * kOutputChannels) return;  // closed meanwhile

    // Take what to play under the lock; decode and filter outside it.
    std::size_t count = 0;
    {
        std::unique_lock lock(state_, std::defer_lock);
        LockTimed(lock);
        for (const auto& [id, channel] : channels_) {
            // mixList_ grows only when more channels play than ever before, and its entries are
            // reused from block to block.
            if (count == mixList_.size()) mixList_.emplace_back();
            MixChannel& m = mixList_[count++];
            m.id = id;
            // The shared decoder stays alive even if its sound is released while the lock is down.
            m.decoder = channel.decoder;
            m.chain.clear();
            for (std::uint32_t e : channel.effects) {
                auto b = bands_.find(e);
                if (b == bands_.end() || b->second->Bypassed()) continue;
                // Missing and bypassed bands are skipped, and the current coefficients and reset
                // counter are copied.
                m.chain.push_back({b->second, b->second->coefficients, b->second->resetCount});
            }
        }
    }

    float* s = scratch_.data();
    for (std::size_t i = 0; i < count; ++i) {
        MixChannel& m = mixList_[i];
        const std::size_t got = m.decoder->Read(s, frames);
        // A short read leaves the rest of the block silent.
        std::fill(s + got * kOutputChannels, s + frames * kOutputChannels, 0.0f);
        for (auto& link : m.chain) {
            // A reset requested since this band last ran clears the filter's state before this
            // block.
            if (link.band->mixerResetCount != link.resetCount) {
                link.band->filter.Reset();
                link.band->mixerResetCount = link.resetCount;
            }
            link.band->filter.Process(link.coefficients, s, frames);
        }

        bool alive = false;
        {
            std::unique_lock lock(state_, std::defer_lock);
            LockTimed(lock);
            auto c = channels_.find(m.id);
            // Output is kept only if the channel still exists and still plays the same decoder, so
            // a channel stopped meanwhile adds nothing.
            alive = c != channels_.end() && c->second.decoder == m.decoder;
            if (alive) {
                Channel& channel = c->second;
                for (std::size_t k = 0; k < frames; ++k) {
                    channel.history[0][channel.historyEnd] = s[2 * k];
                    channel.history[1][channel.historyEnd] = s[2 * k + 1];
                    channel.historyEnd = (channel.historyEnd + 1) % kWaveHistory;
                }
                // A decoder that returned fewer frames than asked has ended, so its channel stops
                // here, after its last samples are recorded.
                if (got < frames) StopLocked(m.id);
            }
        }
        if (alive) {
            for (std::size_t k = 0; k < frames * kOutputChannels; ++k) out[k] += s[k];
        }
        // Dropped now so a released sound's decoder is not kept alive until the next block; its
        // last reference may be freed here on the mixing thread.
        m.decoder.reset();
        m.chain.clear();
    }
}

}  // namespace platform

#pragma once
// The audio engine: one output device (float32 stereo, 48 kHz, through SDL),
// sounds streamed from memory or files, channels that play them, and
// parametric-equaliser effects put into a channel's signal path in order:
//     decoder -> effects in the order attached -> output.
// The engine keeps the latest output samples of each channel for GetWaveData.
//
// All calls come from one thread (the show's main thread). The device's mixing
// thread shares the engine's state under a lock held only for copies, never
// while decoding. Without a sound card SDL's dummy driver paces the mixing in
// real time; when no device can be opened at all the engine works on, silent.
// RenderOffline mixes without a device, for tests and recordings.
//
// Every operation returns false when it could not be done (unknown handle,
// engine not initialised, unusable file ...) and then changes nothing.
//
// The queries no program makes (IsInitialised, GetParameter, IsActive,
// ChannelEffects, StreamBufferSize, SoundCount, IsPlaying, PlayingCount,
// OutputsPaused) and SetJournal are how the tests see the engine's state.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/PeakingFilter.hpp"

namespace platform {

class AudioDecoder;

// Handles are never reused; the empty handle (id 0) names nothing.
struct SoundHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(SoundHandle, SoundHandle) = default;
};
struct ChannelHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(ChannelHandle, ChannelHandle) = default;
};
struct EffectHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(EffectHandle, EffectHandle) = default;
};

// Parameters of an equaliser effect.
enum EqualizerParameter : int {
    EqCentre = 0,     // hertz, 20 .. 22000
    EqBandwidth = 1,  // octaves, 0.05 .. 10
    EqGain = 2,       // linear factor, 0.0001 .. 10000; exactly 1 passes the signal through
};

// One call made on the engine, as kept in a journal (see SetJournal).
enum class AudioOp : std::uint8_t {
    Init,
    Close,
    CreateEqualizer,
    SetParameter,
    SetActive,
    AddEffect,
    RemoveEffect,
    ReleaseEffect,
    SetStreamBufferSize,
    CreateStream,
    PlaySound,
    Stop,
    ReleaseSound,
};
struct AudioCall {
    AudioOp op = AudioOp::Init;
    std::uint32_t target = 0;  // the effect, sound or channel called on (for AddEffect: the channel)
    std::uint32_t other = 0;   // AddEffect: the effect; SetParameter: the index; PlaySound: the new channel
    float value = 0.0f;        // SetParameter: value; SetActive: 0/1; SetStreamBufferSize: bytes; Init: channels
    friend bool operator==(const AudioCall&, const AudioCall&) = default;
};

// How the device's mixing thread has kept up (see the soak tool).
struct MixStats {
    std::uint64_t callbacks = 0;
    std::uint64_t framesMixed = 0;
    std::uint64_t lateCallbacks = 0;  // took longer than the audio they produced
    double longestCallbackMs = 0.0;
    double longestGapMs = 0.0;       // between the starts of two callbacks
    double longestLockWaitMs = 0.0;  // the mixer waiting for the main thread's calls
    double bufferMs = 0.0;           // audio one callback produces
};

class AudioEngine {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kOutputChannels = 2;
    static constexpr int kWaveHistory = 1024;  // samples of each output channel kept for GetWaveData
    enum class Output { Device, None };

    AudioEngine();
    ~AudioEngine();  // closes the engine if still open
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Up to `maxChannels` channels play at once. With Output::Device the engine
    // opens the default device; if none can be opened it still initialises and
    // runs silent (HasOutputDevice() tells). False only when already initialised
    // or `maxChannels` < 1.
    bool Init(int maxChannels, Output output = Output::Device);
    // Stops the output and frees every sound, channel and effect.
    bool Close();
    bool IsInitialised() const;
    bool HasOutputDevice() const;

    // Equaliser effects: created with centre 8000 Hz, bandwidth 1 octave, gain 1, active.
    bool CreateEqualizer(EffectHandle& out);
    // Values outside a parameter's range are clamped; NaN is refused.
    bool SetParameter(EffectHandle effect, int index, float value);
    bool GetParameter(EffectHandle effect, int index, float& value) const;
    // An inactive effect passes the signal untouched.
    bool SetActive(EffectHandle effect, bool active);
    bool IsActive(EffectHandle effect) const;
    // Appends the effect to the channel's path, taking it out of any path it was in.
    bool AddEffect(ChannelHandle channel, EffectHandle effect);
    // Takes the effect out of its path; it stays valid for a later AddEffect.
    bool RemoveEffect(EffectHandle effect);
    bool ReleaseEffect(EffectHandle effect);
    // The channel's effects in signal order.
    std::vector<EffectHandle> ChannelEffects(ChannelHandle channel) const;

    // Read buffer of file streams created after this call.
    bool SetStreamBufferSize(std::uint32_t bytes);
    std::uint32_t StreamBufferSize() const;
    // Opens the decoder of a memory block: OpenDecoderFromMemory at the engine's
    // rate, unless the owner hands in one that may have it open already (opened
    // ahead on another thread). It must give what OpenDecoderFromMemory would.
    using MemoryDecoderOpener =
        std::function<std::unique_ptr<AudioDecoder>(const void* data, std::size_t size, int sampleRate)>;
    void SetMemoryDecoderOpener(MemoryDecoderOpener open) { openFromMemory_ = std::move(open); }
    // The engine copies the block. Modules repeat at their end; other sounds play once.
    bool CreateStreamFromMemory(const void* data, std::size_t size, SoundHandle& out);
    bool CreateStreamFromFile(const std::filesystem::path& path, SoundHandle& out);
    // Stops the channel playing the sound, if any.
    bool ReleaseSound(SoundHandle sound);
    std::size_t SoundCount() const;

    // Starts the sound at once on a free channel. A sound plays on one channel at
    // a time: playing it again fails until that channel is stopped.
    bool PlaySound(SoundHandle sound, ChannelHandle& out);
    // Stops the channel; its effects leave the signal path. A channel also stops
    // when its sound ends.
    bool Stop(ChannelHandle channel);
    bool IsPlaying(ChannelHandle channel) const;
    std::size_t PlayingCount() const;

    // Copies the latest `count` (1 .. kWaveHistory) output samples of output
    // channel `channelOffset` (0 left, 1 right) of a playing channel, oldest first.
    bool GetWaveData(ChannelHandle channel, float* out, int count, int channelOffset) const;

    // Mixes `frames` stereo frames into `interleavedStereo` as the device would,
    // advancing the sounds and the wave history. Works with or without a device.
    bool RenderOffline(float* interleavedStereo, std::size_t frames);

    // When set, every call above that changes state is appended to `journal`
    // (whether it succeeds or not) until it is set to null.
    void SetJournal(std::vector<AudioCall>* journal);

    MixStats DeviceStats() const;

    // Pauses or resumes the output device of every engine in the process (the
    // web page while it is hidden): the device's thread stops mixing, so every
    // sound goes on from where it stopped. A device opened while outputs are
    // paused starts paused. Engines without a device are not affected.
    static void PauseOutputs(bool paused);
    static bool OutputsPaused();

private:
    struct Band;
    struct Sound;
    struct Channel;
    struct MixChannel;

    static void DeviceCallback(void* self, std::uint8_t* stream, int len);
    void Mix(float* out, std::size_t frames);
    void MixBlock(float* out, std::size_t frames);
    void LockTimed(std::unique_lock<std::mutex>& lock);
    void AppendToJournal(AudioOp op, std::uint32_t target, std::uint32_t other = 0, float value = 0.0f);
    void DetachLocked(Band& band);
    void StopLocked(std::uint32_t channelId);
    std::uint32_t NextId() { return ++lastId_; }

    // Guards every field below that the mixing thread reads.
    mutable std::mutex state_;
    // Held by whoever mixes (device thread or RenderOffline), so decoders and
    // filter states are advanced by one mixer at a time.
    std::mutex mixing_;

    bool initialised_ = false;
    int maxChannels_ = 0;
    std::uint32_t deviceId_ = 0;
    bool sdlAudioStarted_ = false;
    std::uint32_t streamBufferBytes_ = 16384;
    std::uint32_t lastId_ = 0;
    std::map<std::uint32_t, std::shared_ptr<Band>> bands_;
    std::map<std::uint32_t, Sound> sounds_;
    std::map<std::uint32_t, Channel> channels_;
    std::vector<AudioCall>* journal_ = nullptr;
    MemoryDecoderOpener openFromMemory_;

    // Mixer-only scratch (under mixing_).
    std::vector<MixChannel> mixList_;
    std::vector<float> scratch_;

    MixStats stats_;  // under state_
    std::uint64_t lastCallbackStart_ = 0;
    std::uint64_t longestLockWait_ = 0;  // performance-counter ticks; under mixing_
};

}  // namespace platform

// The engine below the music: what GetWaveData reports, how sounds end or
// repeat, and how it behaves without a device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioEngine.hpp"
#include "tests/support/AudioTestData.hpp"
#include "tests/support/Files.hpp"

using platform::AudioEngine;
using platform::ChannelHandle;
using platform::EffectHandle;
using platform::SoundHandle;

namespace {

// Each test gets an engine with 32 channels and no output device, so sound is mixed only when
// Render calls RenderOffline.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine_.Init(32, AudioEngine::Output::None)); }

    // Streams the bytes into a new sound and starts it. Failures are recorded, but a handle is
    // still returned, so the test goes on.
    ChannelHandle Play(const std::vector<std::uint8_t>& bytes) {
        SoundHandle sound;
        EXPECT_TRUE(engine_.CreateStreamFromMemory(bytes.data(), bytes.size(), sound));
        ChannelHandle channel;
        EXPECT_TRUE(engine_.PlaySound(sound, channel));
        return channel;
    }

    // Returns frames × 2 interleaved stereo samples, left first, as RenderOffline fills them.
    std::vector<float> Render(std::size_t frames) {
        std::vector<float> out(frames * 2);
        EXPECT_TRUE(engine_.RenderOffline(out.data(), frames));
        return out;
    }

    AudioEngine engine_;
};

TEST_F(AudioEngineTest, WaveDataIsTheLatestOutputOfTheRequestedSide) {
    // Left counts up, right counts down: every sample tells where it came from.
    const int frames = 5000;
    std::vector<float> stereo;
    for (int i = 0; i < frames; ++i) {
        // The values are i/8192 with i below 5000, which floats hold exactly, so the wave data can
        // be compared with ASSERT_EQ.
        stereo.push_back(static_cast<float>(i) / 8192.0f);
        stereo.push_back(-static_cast<float>(i) / 8192.0f);
    }
    const ChannelHandle channel = Play(audiotest::FloatWav(stereo, 2, AudioEngine::kSampleRate));

    std::vector<float> wave(256);
    int played = 0;
    // The steps add up to 3277 frames, fewer than the 5000 in the sound, so it still plays at
    // every check.
    for (int step : {1000, 1500, 777}) {  // across the mixer's blocks, not aligned to them
        Render(static_cast<std::size_t>(step));
        played += step;
        for (int side = 0; side < 2; ++side) {
            ASSERT_TRUE(engine_.GetWaveData(channel, wave.data(), 256, side));
            for (int i = 0; i < 256; ++i) {
                // GetWaveData is expected to return the 256 most recent frames of one side, oldest
                // first. After the first step of 1000 frames, sample 0 is frame 744, so the left
                // side holds 744/8192 and the right side -744/8192.
                const float expected = (side == 0 ? 1.0f : -1.0f) * static_cast<float>(played - 256 + i) / 8192.0f;
                ASSERT_EQ(wave[static_cast<std::size_t>(i)], expected) << "side " << side << " sample " << i;
            }
        }
    }
}

TEST_F(AudioEngineTest, WaveDataRefusesWhatItCannotGive) {
    const ChannelHandle channel = Play(audiotest::FloatWav(audiotest::Sine(440, 0.5, 4800), 1, 48000));
    std::vector<float> wave(AudioEngine::kWaveHistory + 1, 7.0f);
    // The refused requests are a side other than 0 or 1, a count of 0, a count above kWaveHistory
    // and an empty channel handle. wave[0] still holding 7 shows that none of them wrote.
    EXPECT_FALSE(engine_.GetWaveData(channel, wave.data(), 256, 2));
    EXPECT_FALSE(engine_.GetWaveData(channel, wave.data(), 0, 0));
    EXPECT_FALSE(engine_.GetWaveData(channel, wave.data(), AudioEngine::kWaveHistory + 1, 0));
    EXPECT_FALSE(engine_.GetWaveData(ChannelHandle{}, wave.data(), 256, 0));
    EXPECT_EQ(wave[0], 7.0f);
    // Before anything was mixed the history is silence.
    ASSERT_TRUE(engine_.GetWaveData(channel, wave.data(), 256, 0));
    EXPECT_TRUE(std::all_of(wave.begin(), wave.begin() + 256, [](float v) { return v == 0.0f; }));
}

TEST_F(AudioEngineTest, MonoPlaysOnBothSides) {
    const auto mono = audiotest::Sine(440, 0.5, 2000);
    Play(audiotest::FloatWav(mono, 1, AudioEngine::kSampleRate));
    const auto out = Render(2000);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // A mono sound must reach both sides unchanged, sample for sample.
        ASSERT_EQ(out[2 * i], mono[i]);
        ASSERT_EQ(out[2 * i + 1], mono[i]);
    }
}

TEST_F(AudioEngineTest, SoundAtAnotherRateIsResampledToTheSameDuration) {
    // Half a second at 22050 Hz lasts half a second at the engine's rate.
    const ChannelHandle channel = Play(audiotest::FloatWav(audiotest::Sine(440, 0.5, 11025, 22050), 1, 22050));
    // The 30000 frames leave room after the sound ends, so the last non-zero left sample marks its
    // length. 11025 samples at 22050 Hz last half a second, and the expected 24000 frames ties
    // that to an engine rate of 48000 Hz. The 100-frame margin allows for the resampler's edges.
    const auto out = Render(30000);
    EXPECT_FALSE(engine_.IsPlaying(channel));
    std::size_t last = 0;
    for (std::size_t i = 0; i < 30000; ++i) {
        if (out[2 * i] != 0.0f) last = i;
    }
    EXPECT_NEAR(static_cast<double>(last), 24000.0, 100.0);
}

TEST_F(AudioEngineTest, EndedSoundFreesItsChannelAndEffects) {
    // The 100 samples end well within the 2048 rendered frames.
    const ChannelHandle channel = Play(audiotest::FloatWav(audiotest::Sine(440, 0.5, 100), 1, 48000));
    EffectHandle band;
    ASSERT_TRUE(engine_.CreateEqualizer(band));
    ASSERT_TRUE(engine_.AddEffect(channel, band));
    Render(2048);
    EXPECT_FALSE(engine_.IsPlaying(channel));
    // After its sound ends, the channel has no effects left and refuses wave data, yet the band
    // itself stays valid and can still be removed.
    EXPECT_TRUE(engine_.ChannelEffects(channel).empty());
    float wave[256];
    EXPECT_FALSE(engine_.GetWaveData(channel, wave, 256, 0));
    EXPECT_TRUE(engine_.RemoveEffect(band));  // still a valid band
}

TEST_F(AudioEngineTest, ModuleRepeatsAtItsEnd) {
    // One row of a module lasts 0.12 s; two seconds later it still plays.
    const ChannelHandle channel = Play(audiotest::TinyModule(1));
    // Two seconds at kSampleRate cover many repeats of the one-row module.
    const auto out = Render(2 * AudioEngine::kSampleRate);
    EXPECT_TRUE(engine_.IsPlaying(channel));
    // The last 4800 values are the final 2400 stereo frames. A peak above 0.05 there shows that
    // the module is still sounding, not just marked as playing.
    const auto peak = *std::max_element(out.end() - 4800, out.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_GT(std::fabs(peak), 0.05f);
}

TEST_F(AudioEngineTest, EffectMovesToTheEndOfTheChannelItIsAddedTo) {
    const ChannelHandle a = Play(audiotest::TinyModule());
    const ChannelHandle b = Play(audiotest::TinyModule());
    EffectHandle first, second;
    engine_.CreateEqualizer(first);
    engine_.CreateEqualizer(second);
    engine_.AddEffect(a, first);
    engine_.AddEffect(a, second);
    EXPECT_EQ(engine_.ChannelEffects(a), (std::vector<EffectHandle>{first, second}));
    // Adding an effect that is already on the channel moves it to the end instead of adding it
    // twice.
    engine_.AddEffect(a, first);
    EXPECT_EQ(engine_.ChannelEffects(a), (std::vector<EffectHandle>{second, first}));
    // Adding an effect to another channel takes it off the first one.
    engine_.AddEffect(b, second);
    EXPECT_EQ(engine_.ChannelEffects(a), (std::vector<EffectHandle>{first}));
    EXPECT_EQ(engine_.ChannelEffects(b), (std::vector<EffectHandle>{second}));
    // Releasing an effect also removes it from its channel, and the released handle can no longer
    // be added.
    EXPECT_TRUE(engine_.ReleaseEffect(first));
    EXPECT_TRUE(engine_.ChannelEffects(a).empty());
    EXPECT_FALSE(engine_.AddEffect(a, first));
}

TEST_F(AudioEngineTest, SoundPlaysOnOneChannelAtATimeAndUpToTheChannelLimit) {
    const auto module = audiotest::TinyModule();
    SoundHandle sound;
    ASSERT_TRUE(engine_.CreateStreamFromMemory(module.data(), module.size(), sound));
    ChannelHandle channel, again;
    ASSERT_TRUE(engine_.PlaySound(sound, channel));
    // A sound that is already playing cannot start a second channel, and the failed call leaves
    // the channel handle empty.
    EXPECT_FALSE(engine_.PlaySound(sound, again));
    EXPECT_FALSE(again);
    // 31 more streams fill the 32 channels given to Init, so one more sound is refused.
    for (int i = 1; i < 32; ++i) Play(module);
    EXPECT_EQ(engine_.PlayingCount(), 32u);
    SoundHandle extra;
    ASSERT_TRUE(engine_.CreateStreamFromMemory(module.data(), module.size(), extra));
    EXPECT_FALSE(engine_.PlaySound(extra, again));
    // Releasing a sound stops its channel.
    EXPECT_TRUE(engine_.ReleaseSound(sound));
    EXPECT_FALSE(engine_.IsPlaying(channel));
    EXPECT_TRUE(engine_.PlaySound(extra, again));
}

TEST_F(AudioEngineTest, ParametersAreClampedAndNaNRefused) {
    EffectHandle band;
    ASSERT_TRUE(engine_.CreateEqualizer(band));
    struct Case {
        int index;
        float value;
        bool accepted;
        float stored;
    };
    // Each case sets one parameter and, when the band can read it back, checks the stored value.
    // 1e9 Hz is clamped to 22000, a bandwidth of 0 to 0.05 and a gain of 0 to 0.0001. NaN is
    // refused and leaves the 0.0001 set before it. Index 3 is refused and is checked only if
    // GetParameter reads it.
    for (const Case c :
         {Case{platform::EqCentre, 1000.0f, true, 1000.0f}, Case{platform::EqCentre, 1e9f, true, 22000.0f},
          Case{platform::EqBandwidth, 0.0f, true, 0.05f}, Case{platform::EqGain, 0.0f, true, 0.0001f},
          Case{platform::EqGain, NAN, false, 0.0001f}, Case{3, 1.0f, false, 0.0f}}) {
        EXPECT_EQ(engine_.SetParameter(band, c.index, c.value), c.accepted) << c.index << " " << c.value;
        float stored = 0.0f;
        if (engine_.GetParameter(band, c.index, stored)) {
            EXPECT_EQ(stored, c.stored) << c.index << " " << c.value;
        }
    }
    // A cut down to the floor still renders finite samples.
    const ChannelHandle channel = Play(audiotest::FloatWav(audiotest::Sine(1000, 0.5, 4800), 1, 48000));
    // The gain keeps its floor of 0.0001 from the cases above, and the centre is set on the tone's
    // 1000 Hz so that the cut acts on it.
    engine_.SetParameter(band, platform::EqCentre, 1000.0f);
    engine_.AddEffect(channel, band);
    for (float v : Render(4800)) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(AudioEngineTest, ClosedEngineRefusesEverything) {
    const ChannelHandle channel = Play(audiotest::TinyModule());
    // After Close, every later call is refused, even a second Close.
    ASSERT_TRUE(engine_.Close());
    float wave[256];
    SoundHandle sound;
    EffectHandle band;
    const auto module = audiotest::TinyModule();
    EXPECT_FALSE(engine_.GetWaveData(channel, wave, 256, 0));
    EXPECT_FALSE(engine_.CreateStreamFromMemory(module.data(), module.size(), sound));
    EXPECT_FALSE(engine_.CreateEqualizer(band));
    EXPECT_FALSE(engine_.RenderOffline(wave, 128));
    EXPECT_FALSE(engine_.Close());
}

// Music files of every kind the show may be given, written here with libsndfile.
struct FileFormat {
    const char* name;
    // Names each case in gtest's output by its file extension.
    friend void PrintTo(const FileFormat& c, std::ostream* os) { *os << c.name; }
    int format;
    // A value of 0 marks a lossy coder: only the level is checked, not each sample.
    double tolerance;  // how far a decoded sample may be from the original
};

class MusicFileTest : public ::testing::TestWithParam<FileFormat> {};

TEST_P(MusicFileTest, PlaysFromItsPath) {
    const FileFormat f = GetParam();
    SF_INFO info{};
    info.samplerate = AudioEngine::kSampleRate;
    info.channels = 2;
    info.format = f.format;
    // Formats that this libsndfile cannot write are skipped rather than failed.
    if (!sf_format_check(&info)) GTEST_SKIP() << "this libsndfile cannot write " << f.name;
    testsupport::ScratchFolder folder;
    const auto path = folder / (std::string("music.") + f.name);
    // Half a second at the engine rate is written, with the right side as the left negated. The
    // file's rate equals kSampleRate, so no resampling is involved.
    const auto sine = audiotest::Sine(440.0, 0.5, 24000);
    std::vector<float> stereo;
    for (float v : sine) stereo.insert(stereo.end(), {v, -v});
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_float(file, stereo.data(), 24000), 24000);
    sf_close(file);

    AudioEngine engine;
    ASSERT_TRUE(engine.Init(32, AudioEngine::Output::None));
    SoundHandle sound;
    ChannelHandle channel;
    ASSERT_TRUE(engine.CreateStreamFromFile(path, sound));
    ASSERT_TRUE(engine.PlaySound(sound, channel));
    // Only the first 12000 of the 24000 frames are rendered, so the tone covers the whole window.
    std::vector<float> out(2 * 12000);
    ASSERT_TRUE(engine.RenderOffline(out.data(), 12000));
    double left = 0.0, right = 0.0;
    for (std::size_t i = 0; i < 12000; ++i) {
        left += out[2 * i] * out[2 * i];
        right += out[2 * i + 1] * out[2 * i + 1];
    }
    // Both sides carry the tone at its level (lossy coders may shift it in time).
    EXPECT_NEAR(std::sqrt(left / 12000), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(std::sqrt(right / 12000), 0.5 / std::sqrt(2.0), 0.03);
    // The per-sample bound is 1/16384 for 16-bit PCM, twice its step of 1/32768. For 24 bits it is
    // 1/1048576, eight steps of 1/8388608.
    if (f.tolerance > 0.0) {
        for (std::size_t i = 0; i < 12000; ++i) ASSERT_NEAR(out[2 * i], stereo[2 * i], f.tolerance) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MusicFileTest,
                         ::testing::Values(FileFormat{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 16384},
                                           FileFormat{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0 / 1048576},
                                           FileFormat{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.0},
                                           FileFormat{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioEngineDevice, PlaysOnTheDummyDriverAtItsPace) {
    AudioEngine engine;
    // Init without an output argument opens a real device, here the dummy driver named in the
    // test's message.
    ASSERT_TRUE(engine.Init(32));
    ASSERT_TRUE(engine.HasOutputDevice()) << "tests run with SDL_AUDIODRIVER=dummy";
    const auto module = audiotest::TinyModule();
    SoundHandle sound;
    ChannelHandle channel;
    ASSERT_TRUE(engine.CreateStreamFromMemory(module.data(), module.size(), sound));
    ASSERT_TRUE(engine.PlaySound(sound, channel));
    // Wait for the device's thread to mix (bounded, so a stuck device fails rather than hangs).
    float wave[256] = {};
    bool heard = false;
    // At most 200 waits of 10 ms, about 2 seconds, until the device thread's mixing leaves a
    // non-zero sample in the wave history.
    for (int i = 0; i < 200 && !heard; ++i) {
        SDL_Delay(10);
        ASSERT_TRUE(engine.GetWaveData(channel, wave, 256, 0));
        heard = std::any_of(std::begin(wave), std::end(wave), [](float v) { return v != 0.0f; });
    }
    EXPECT_TRUE(heard);
    // A non-zero callback count shows that the device thread did the mixing, since nothing is
    // rendered offline here.
    EXPECT_GT(engine.DeviceStats().callbacks, 0u);
    EXPECT_TRUE(engine.Close());
}

// Paused outputs stop the device's mixing, so the music stands where it was;
// resumed, it goes on. A device opened meanwhile starts paused. (The dummy
// driver opens one device at a time.)
TEST(AudioEngineDevice, PausedOutputsStopMixingUntilResumed) {
    const auto callbacks = [](const AudioEngine& engine) { return engine.DeviceStats().callbacks; };
    // Bounded waits, so that a stuck device fails rather than hangs.
    const auto waitForMoreCallbacks = [&](const AudioEngine& engine, std::uint64_t than) {
        for (int i = 0; i < 200 && callbacks(engine) <= than; ++i) SDL_Delay(10);
        return callbacks(engine) > than;
    };
    {
        AudioEngine playing;
        ASSERT_TRUE(playing.Init(32));
        ASSERT_TRUE(playing.HasOutputDevice()) << "tests run with SDL_AUDIODRIVER=dummy";
        ASSERT_TRUE(waitForMoreCallbacks(playing, 0));

        // PauseOutputs is a static call on the class, so it reaches every engine's device, not
        // just this one.
        AudioEngine::PauseOutputs(true);
        EXPECT_TRUE(AudioEngine::OutputsPaused());
        SDL_Delay(50);  // a callback under way when the pause came ends
        const std::uint64_t pausedAt = callbacks(playing);
        SDL_Delay(200);  // the dummy driver asks every 21 ms while it plays
        // With outputs paused, no further callbacks may arrive over 200 ms, around nine periods of
        // the dummy driver.
        EXPECT_EQ(callbacks(playing), pausedAt);

        AudioEngine::PauseOutputs(false);
        EXPECT_FALSE(AudioEngine::OutputsPaused());
        EXPECT_TRUE(waitForMoreCallbacks(playing, pausedAt));
        EXPECT_TRUE(playing.Close());
    }

    AudioEngine::PauseOutputs(true);
    AudioEngine openedWhilePaused;
    // This device is opened while outputs are paused, so it must start without calling back until
    // they are resumed.
    ASSERT_TRUE(openedWhilePaused.Init(32));
    ASSERT_TRUE(openedWhilePaused.HasOutputDevice());
    SDL_Delay(200);
    EXPECT_EQ(callbacks(openedWhilePaused), 0u);
    AudioEngine::PauseOutputs(false);
    EXPECT_TRUE(waitForMoreCallbacks(openedWhilePaused, 0));
    EXPECT_TRUE(openedWhilePaused.Close());
}

TEST(AudioEngineDevice, WithoutAnyDeviceItRunsSilently) {
    const char* previous = SDL_getenv("SDL_AUDIODRIVER");
    const std::string restore = previous ? previous : "";
    // A driver name that does not exist makes opening a device fail, yet Init must still succeed
    // and run without sound.
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioEngine engine;
    const bool initialised = engine.Init(32);
    // The variable is restored before the assertions, so a failure here cannot leave later tests
    // without the driver they had.
    SDL_setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
    ASSERT_TRUE(initialised);
    EXPECT_FALSE(engine.HasOutputDevice());

    const auto module = audiotest::TinyModule();
    SoundHandle sound;
    ChannelHandle channel;
    ASSERT_TRUE(engine.CreateStreamFromMemory(module.data(), module.size(), sound));
    ASSERT_TRUE(engine.PlaySound(sound, channel));
    float wave[256];
    std::fill(std::begin(wave), std::end(wave), 1.0f);
    // Without a device nothing mixes, so the right side's history is all zero, overwriting the 1.0
    // fill.
    ASSERT_TRUE(engine.GetWaveData(channel, wave, 256, 1));
    EXPECT_TRUE(std::all_of(std::begin(wave), std::end(wave), [](float v) { return v == 0.0f; }));
}

}  // namespace

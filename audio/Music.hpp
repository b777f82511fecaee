#pragma once
// The show's music: one audio system per process, the ten equaliser bands, the
// module "song.mod" from the media archive, and music files played from disk
// through the same bands. The form holds one TMusic beside itself and calls
// OpenAudio when it is created and CloseAudio last when it is destroyed.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/AudioEngine.hpp"

namespace platform {
class MediaArchive;
}

// Centre of each band in hertz; each band is one octave wide.
inline constexpr std::array<float, 10> BandCentre = {31.0f,   62.0f,   125.0f,  250.0f,  500.0f,
                                                     1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};

class TMusic {
public:
    TMusic() = default;
    ~TMusic();  // closes the audio if the form did not
    TMusic(const TMusic&) = delete;
    TMusic& operator=(const TMusic&) = delete;

    // Creates and initialises the system (32 channels) and the ten bands, which
    // are attached to nothing yet. Output::None runs the same system without a
    // device (for recordings and tests). Does nothing when already open.
    void OpenAudio(platform::AudioEngine::Output output = platform::AudioEngine::Output::Device);
    // Plays "song.mod" from the archive through the bands, once per process:
    // later calls do nothing, also after a missing or empty record.
    void StartModule(platform::MediaArchive& archive);
    // Stops what plays and streams the file through the bands with their gains.
    // PlaySong and StopSong are the design's; the show plays only its module.
    void PlaySong(const std::filesystem::path& fileName);
    // Stops and releases what plays and detaches the bands.
    void StopSong();
    // Records `gain` (whole decibels) for band `index` and applies it. Indices
    // outside 0 .. 9 are ignored.
    void SetEqualizer(std::int32_t index, std::int32_t gain);
    // Releases the bands, closes and releases the system; nothing when never opened.
    void CloseAudio();

    // The system owns the sound, the channel and the bands named by the handles below.
    std::unique_ptr<platform::AudioEngine> AudioSystem;
    platform::SoundHandle SongSound;
    platform::ChannelHandle SongChannel;
    std::array<platform::EffectHandle, 10> BandDsp{};
    std::array<std::int32_t, 10> BandGain{};
    bool ModuleStarted = false;
};

// The factor SetEqualizer gives a band for `gain` decibels: 10^(gain/20) rounded
// to float, as extended precision gives it.
float DecibelsToFactor(std::int32_t gain);

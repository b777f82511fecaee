#include "audio/Music.hpp"

#include <cmath>
#include <vector>

#include "platform/media/MediaArchive.hpp"

using platform::AudioEngine;

namespace {
constexpr int kChannels = 32;
constexpr std::uint32_t kFileBufferBytes = 16384;
}  // namespace

float DecibelsToFactor(std::int32_t gain) {
    // In double rather than extended precision, which not every system has: rounded
    // to float, both give the same factor for every gain (a test goes through all
    // from −20000 to 20000 dB; beyond, both are 0 or infinite). Where the factor is a
    // finite float, the coarser double exponent moves 10^(gain/20) by less than 2^-46
    // of itself.
    return static_cast<float>(std::pow(10.0, static_cast<double>(gain) / 20.0));
}

TMusic::~TMusic() { CloseAudio(); }

void TMusic::OpenAudio(AudioEngine::Output output) {
    if (AudioSystem) return;
    AudioSystem = std::make_unique<AudioEngine>();
    AudioSystem->Init(kChannels, output);
    SongChannel = {};
    SongSound = {};
    for (std::size_t i = 0; i < BandDsp.size(); ++i) {
        AudioSystem->CreateEqualizer(BandDsp[i]);
        AudioSystem->SetParameter(BandDsp[i], platform::EqCentre, BandCentre[i]);
        AudioSystem->SetParameter(BandDsp[i], platform::EqBandwidth, 1.0f);
        AudioSystem->SetParameter(BandDsp[i], platform::EqGain, 1.0f);
    }
}

void TMusic::StartModule(platform::MediaArchive& archive) {
    if (ModuleStarted) return;
    {
        std::vector<std::uint8_t> stream;
        const bool read = archive.ReadRecord("song.mod", stream);
        if (read && static_cast<std::int64_t>(stream.size()) > 0 && AudioSystem) {
            // The engine copies the module, so the record's memory goes right after.
            AudioSystem->CreateStreamFromMemory(stream.data(), stream.size(), SongSound);
            AudioSystem->PlaySound(SongSound, SongChannel);
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(BandDsp.size()); ++i) {
                AudioSystem->AddEffect(SongChannel, BandDsp[static_cast<std::size_t>(i)]);
                SetEqualizer(i, BandGain[static_cast<std::size_t>(i)]);
            }
        }
    }
    ModuleStarted = true;
}

void TMusic::PlaySong(const std::filesystem::path& fileName) {
    StopSong();
    if (!AudioSystem) return;
    AudioSystem->SetStreamBufferSize(kFileBufferBytes);
    AudioSystem->CreateStreamFromFile(fileName, SongSound);
    AudioSystem->PlaySound(SongSound, SongChannel);
    for (const auto& band : BandDsp) AudioSystem->AddEffect(SongChannel, band);
}

void TMusic::StopSong() {
    if (SongChannel) {
        if (AudioSystem) {
            AudioSystem->Stop(SongChannel);
            for (const auto& band : BandDsp) AudioSystem->RemoveEffect(band);
        }
        SongChannel = {};
    }
    if (SongSound) {
        if (AudioSystem) AudioSystem->ReleaseSound(SongSound);
        SongSound = {};
    }
}

void TMusic::SetEqualizer(std::int32_t index, std::int32_t gain) {
    if (index < 0 || index >= static_cast<std::int32_t>(BandGain.size())) return;
    const auto i = static_cast<std::size_t>(index);
    BandGain[i] = gain;
    const float factor = DecibelsToFactor(gain);
    if (!AudioSystem) return;
    AudioSystem->SetActive(BandDsp[i], false);
    AudioSystem->SetParameter(BandDsp[i], platform::EqGain, factor);
    AudioSystem->SetActive(BandDsp[i], true);
}

void TMusic::CloseAudio() {
    if (!AudioSystem) return;
    for (const auto& band : BandDsp) AudioSystem->ReleaseEffect(band);
    AudioSystem->Close();
    AudioSystem.reset();
    // Closing the system freed the sound and the channel with it.
    SongSound = {};
    SongChannel = {};
    BandDsp = {};
}

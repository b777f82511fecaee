/*
 * Turns the distance to the recording's last frame or sample into a fade gain, and applies that
 * gain to RGBA pictures and to stereo audio.
 */
#include "record/Ending.hpp"

#include <algorithm>
#include <cmath>

TEnding::TEnding(double seconds, std::int64_t lastFrame, int frameRate, std::int64_t lastSample, int sampleRate)
    : seconds_(seconds), lastFrame_(lastFrame), frameRate_(frameRate), lastSample_(lastSample),
      sampleRate_(sampleRate) {}

double TEnding::Left(double remaining) const {
    // A zero length means no fade, so every gain stays 1 and nothing divides by zero.
    if (seconds_ <= 0.0) return 1.0;
    return std::clamp(remaining / seconds_, 0.0, 1.0);
}

double TEnding::PictureGain(std::int64_t frame) const {
    // Example: a 2 s fade at 30 fps with last frame 899 leaves 15 frames, or 0.5 s, at frame 884,
    // so the gain there is 0.25; frames past the last clamp to 0.
    return Left(static_cast<double>(lastFrame_ - frame) / frameRate_);
}

double TEnding::MusicGain(std::int64_t sample) const {
    const double left = Left(static_cast<double>(lastSample_ - sample) / sampleRate_);
    return left * left;
}

void TEnding::FadePicture(std::int64_t frame, std::vector<std::uint8_t>& rgba) const {
    const double gain = PictureGain(frame);
    if (gain >= 1.0) return;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        if (i % 4 != 3) rgba[i] = static_cast<std::uint8_t>(std::lround(rgba[i] * gain));
    }
}

void TEnding::FadeMusic(std::int64_t first, float* interleaved, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) {
        const float gain = static_cast<float>(MusicGain(first + static_cast<std::int64_t>(i)));
        // Each sample frame holds left then right, and both are scaled by that frame's gain.
        interleaved[2 * i] *= gain;
        interleaved[2 * i + 1] *= gain;
    }
}

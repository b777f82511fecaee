#include "audio/PeakMeter.hpp"

#include <cmath>
#include <limits>

#include "audio/Music.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/window/Panel.hpp"

std::int32_t PeakLevel(const float* samples, std::size_t count) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > peak) peak = magnitude;  // false for NaN, which leaves the peak alone
    }
    // Exact in double: a float times a power of two.
    return RoundHalfEven(static_cast<double>(peak) * 32768.0);
}

void TPeakMeter::peaktimerTimer(const TMusic& music) {
    std::int32_t levels[2] = {0, 0};
    for (int channel = 0; channel < 2; ++channel) {
        // A failed read must count as silence, not as the previous tick's samples.
        buffer_.fill(0.0f);
        if (music.AudioSystem) music.AudioSystem->GetWaveData(music.SongChannel, buffer_.data(), kSamples, channel);
        levels[channel] = PeakLevel(buffer_.data(), buffer_.size());
    }
    UpdateAnim(levels[0], levels[1]);
}

namespace {
// h × level / 2^16 as a float, level within ±2^30.
float ScaledLevel(std::int32_t h, std::int32_t level) {
    return static_cast<float>(static_cast<std::int64_t>(h) * level) * (1.0f / 65536.0f);
}

// (a + b) / 2 for two results of ScaledLevel, rounded to the nearest, halves to even.
std::int32_t RoundedHalfSum(float a, float b) {
    const auto units = [](float x) { return static_cast<std::int64_t>(static_cast<double>(x) * 65536.0); };
    return RoundHalfEvenShifted(units(a) + units(b), 17);
}

std::int32_t Fold(std::int32_t level) {
    // Magnitudes above 16384 are halved, rounding down (an arithmetic shift).
    return std::abs(static_cast<std::int64_t>(level)) > 16384 ? (level >> 1) : level;
}
}  // namespace

void TPeakMeter::UpdateAnim(std::int32_t LeftLevel, std::int32_t RightLevel) {
    LeftLevel = Fold(LeftLevel);
    RightLevel = Fold(RightLevel);
    // In extended precision h / 2 / 32768 × level is exact (|h × level| < 2^62), so a
    // is h × level / 2^16 rounded once to float: an integer product rounded to float,
    // scaled by 2^-16. a and b are then multiples of 2^-16 below 2^46, whose sum is
    // exact in extended precision too, and so in integers.
    const float a = ScaledLevel(animPanel_.ClientHeight(), LeftLevel);
    const float b = ScaledLevel(animPanel_.ClientHeight(), RightLevel);
    BounceOffset = RoundedHalfSum(a, b);
    BounceFlip ^= 1;
    if (BounceFlip == 1) {
        // The one value whose negation does not fit saturates instead.
        BounceOffset = BounceOffset == std::numeric_limits<std::int32_t>::min()
                           ? std::numeric_limits<std::int32_t>::max()
                           : -BounceOffset;
    }
}

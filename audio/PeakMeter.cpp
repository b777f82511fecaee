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
    return RoundHalfEven(static_cast<long double>(peak) * 32768.0L);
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
std::int32_t Fold(std::int32_t level) {
    // Magnitudes above 16384 are halved, rounding down (an arithmetic shift).
    return std::abs(static_cast<std::int64_t>(level)) > 16384 ? (level >> 1) : level;
}
}  // namespace

void TPeakMeter::UpdateAnim(std::int32_t LeftLevel, std::int32_t RightLevel) {
    LeftLevel = Fold(LeftLevel);
    RightLevel = Fold(RightLevel);
    const float a = static_cast<float>(static_cast<long double>(animPanel_.ClientHeight()) / 2.0L / 32768.0L *
                                       static_cast<long double>(LeftLevel));
    const float b = static_cast<float>(static_cast<long double>(animPanel_.ClientHeight()) / 2.0L / 32768.0L *
                                       static_cast<long double>(RightLevel));
    BounceOffset = RoundHalfEven((static_cast<long double>(a) + static_cast<long double>(b)) / 2.0L);
    BounceFlip ^= 1;
    if (BounceFlip == 1) {
        // The one value whose negation does not fit saturates instead.
        BounceOffset = BounceOffset == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                                 : -BounceOffset;
    }
}

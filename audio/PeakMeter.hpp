#pragma once
// The peak meter: every 16 ms the form's peaktimer reads the latest output of
// the playing channel and turns the peaks of its two output channels into
// BounceOffset, the bouncing emitter's vertical offset, whose sign alternates
// from one reading to the next. The form holds one TPeakMeter and reads
// BounceOffset from it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {
class Panel;
}
class TMusic;

class TPeakMeter {
public:
    static constexpr int kSamples = 256;

    // The meter reads the panel's client height afresh on every update.
    explicit TPeakMeter(const platform::Panel& animPanel) : animPanel_(animPanel) {}

    // The timer's tick: reads both output channels of music.SongChannel (silence
    // when nothing plays) and calls UpdateAnim.
    void peaktimerTimer(const TMusic& music);
    // Turns two peak levels (32768 = full scale) into BounceOffset and flips BounceFlip.
    void UpdateAnim(std::int32_t LeftLevel, std::int32_t RightLevel);

    std::int32_t BounceOffset = 0;
    std::uint8_t BounceFlip = 0;

private:
    const platform::Panel& animPanel_;
    std::array<float, kSamples> buffer_{};
};

// The largest magnitude among the samples (NaN samples are skipped), times
// 32768, rounded to the nearest with halves to even.
std::int32_t PeakLevel(const float* samples, std::size_t count);

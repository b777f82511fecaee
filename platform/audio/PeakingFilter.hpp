#pragma once
// One equaliser band: a peaking biquad after the audio-EQ cookbook. Its three
// parameters are the centre in hertz, the bandwidth in octaves and the gain at
// the centre as a linear amplitude factor. A gain of exactly 1.0 is a true
// pass-through: the band is bypassed rather than trusted to cancel out.
#include <array>
#include <cstddef>

namespace platform {

struct BiquadCoefficients {
    // Normalised so that a0 == 1.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
};

// Coefficients of the peaking filter. Centres at or above the Nyquist frequency
// are pulled just below it, so every finite input gives a stable filter.
BiquadCoefficients MakePeakingCoefficients(double sampleRate, double centreHz, double bandwidthOctaves, double gain);

// Magnitude of the filter's response at `frequencyHz`: the tests check the bands' designs with it.
double PeakingMagnitude(const BiquadCoefficients& c, double sampleRate, double frequencyHz);

// Runs a biquad over interleaved stereo frames in place, one state per channel
// (transposed direct form II).
class StereoBiquad {
public:
    void Reset() { z_ = {}; }
    void Process(const BiquadCoefficients& c, float* interleavedStereo, std::size_t frames);

private:
    std::array<std::array<double, 2>, 2> z_{};  // [channel][delay]
};

}  // namespace platform

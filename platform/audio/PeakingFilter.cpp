/*
 * Builds the normalised coefficients of a peaking band, evaluates their response at one frequency,
 * and runs them over interleaved stereo audio. Process takes the coefficients on each call, while
 * the delay state stays in the StereoBiquad between calls, so each block carries on from where the
 * previous one ended.
 */
#include "platform/audio/PeakingFilter.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace platform {

BiquadCoefficients MakePeakingCoefficients(double sampleRate, double centreHz, double bandwidthOctaves, double gain) {
    const double nyquist = sampleRate / 2.0;
    // Both bounds keep w0 strictly between 0 and pi, so sinW0 below is never zero. At 48 kHz, for
    // example, a 30000 Hz centre becomes 23520 Hz.
    const double centre = std::clamp(centreHz, 1.0, nyquist * 0.98);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0);
    // The cookbook's A is the square root of the peak's amplitude factor.
    const double a = std::sqrt(gain);

    // Dividing every coefficient by a0 makes a0 equal 1. Process relies on that and has no a0
    // term.
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = (-2.0 * cosW0) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

double PeakingMagnitude(const BiquadCoefficients& c, double sampleRate, double frequencyHz) {
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    // z1 is z^-1 on the unit circle at frequency w, so num / den is the transfer function
    // evaluated at that frequency.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z2;
    const std::complex<double> den = 1.0 + c.a1 * z1 + c.a2 * z2;
    return std::abs(num / den);
}

void StereoBiquad::Process(const BiquadCoefficients& c, float* interleavedStereo, std::size_t frames) {
    for (int ch = 0; ch < 2; ++ch) {
        double z1 = z_[ch][0];
        double z2 = z_[ch][1];
        float* p = interleavedStereo + ch;
        for (std::size_t i = 0; i < frames; ++i, p += 2) {
            const double x = *p;
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            *p = static_cast<float>(y);
        }
        // Long silences would otherwise decay the state into subnormals, which are slow.
        if (std::fabs(z1) < 1e-25) z1 = 0.0;
        if (std::fabs(z2) < 1e-25) z2 = 0.0;
        z_[ch][0] = z1;
        z_[ch][1] = z2;
    }
}

}  // namespace platform

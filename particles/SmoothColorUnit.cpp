#include "particles/SmoothColorUnit.hpp"

#include <bit>
#include <cstdint>

#include "platform/core/Numeric.hpp"

namespace {

float ClampChannel(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 255.0f ? 255.0f : v;
}

// Round to nearest, halves to even, of a value in 0..255: adding 2^23 leaves the
// rounded integer in the low mantissa bits (default rounding mode, no FMA).
std::uint32_t RoundClampedChannel(float v) {
    return std::bit_cast<std::uint32_t>(v + 8388608.0f) & 0xFFu;
}

}  // namespace

SmoothColour ClampSmoothColour(const SmoothColour& c) {
    return {ClampChannel(c.A), ClampChannel(c.R), ClampChannel(c.G), ClampChannel(c.B)};
}

SmoothColour MakeSmoothColour(float a, float r, float g, float b, bool clamp) {
    const SmoothColour c{a, r, g, b};
    return clamp ? ClampSmoothColour(c) : c;
}

Colour SmoothColourToColour(const SmoothColour& c) {
    const auto byte = [](float v) { return static_cast<Colour>(RoundHalfEven(v)) & 0xFFu; };
    return (byte(c.A) << 24) | (byte(c.R) << 16) | (byte(c.G) << 8) | byte(c.B);
}

Colour PackClampedSmoothColour(const SmoothColour& c) {
    return (RoundClampedChannel(c.A) << 24) | (RoundClampedChannel(c.R) << 16) | (RoundClampedChannel(c.G) << 8) |
           RoundClampedChannel(c.B);
}

SmoothColour ColourToSmoothColour(Colour c) {
    return {static_cast<float>(AlphaOf(c)), static_cast<float>(RedOf(c)), static_cast<float>(GreenOf(c)),
            static_cast<float>(BlueOf(c))};
}

SmoothColour SmoothColourRate(const SmoothColour& c, Colour target, float time) {
    const SmoothColour t = ColourToSmoothColour(target);
    return {(t.A - c.A) / time, (t.R - c.R) / time, (t.G - c.G) / time, (t.B - c.B) / time};
}

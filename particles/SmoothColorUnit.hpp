#pragma once
// Colours with float channels on the 0..255 scale of a Colour channel, for colours
// that move in small steps. A colour is kept clamped to 0..255; a rate of change
// (channels per second) is not.
#include <cstdint>

#include "platform/core/Types.hpp"

struct SmoothColour {
    float A = 0.0f;
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;

    friend constexpr bool operator==(const SmoothColour&, const SmoothColour&) = default;
};

constexpr SmoothColour operator+(const SmoothColour& a, const SmoothColour& b) {
    return {a.A + b.A, a.R + b.R, a.G + b.G, a.B + b.B};
}
constexpr SmoothColour operator*(const SmoothColour& a, const SmoothColour& b) {
    return {a.A * b.A, a.R * b.R, a.G * b.G, a.B * b.B};
}

// Each channel below 0 or not a number becomes 0; each above 255 becomes 255.
inline SmoothColour ClampSmoothColour(const SmoothColour& c) {
    const auto clamp = [](float v) {
        const float low = v > 0.0f ? v : 0.0f;  // NaN fails the test and becomes 0
        return low < 255.0f ? low : 255.0f;
    };
    return {clamp(c.A), clamp(c.R), clamp(c.G), clamp(c.B)};
}
// (a, r, g, b), clamped when `clamp` is set.
SmoothColour MakeSmoothColour(float a, float r, float g, float b, bool clamp);
// Each channel rounded to the nearest integer (halves to even), cut to 8 bits and
// packed as 0xAARRGGBB.
Colour SmoothColourToColour(const SmoothColour& colour);
// Per-second change from `colour` to `target` in `time` seconds, channel by channel,
// not clamped. This and UniformSmoothColour are the design's parts of the colour
// step; the pool computes the same column by column and calls neither.
SmoothColour SmoothColourRate(const SmoothColour& colour, Colour target, float time);
// All four channels v.
constexpr SmoothColour UniformSmoothColour(float v) { return {v, v, v, v}; }
// The channels of a Colour as floats.
SmoothColour ColourToSmoothColour(Colour colour);

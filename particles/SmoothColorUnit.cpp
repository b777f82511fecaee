/*
 * Converts between packed 0xAARRGGBB colours and float channels, and derives the per-second rate
 * that carries a float colour to a packed target.
 */
#include "particles/SmoothColorUnit.hpp"

#include <cstdint>

#include "platform/core/Numeric.hpp"

SmoothColour MakeSmoothColour(float a, float r, float g, float b, bool clamp) {
    const SmoothColour c{a, r, g, b};
    return clamp ? ClampSmoothColour(c) : c;
}

Colour SmoothColourToColour(const SmoothColour& c) {
    // Only the low byte is kept, so an unclamped 256.0 packs as 0.
    const auto byte = [](float v) { return static_cast<Colour>(RoundHalfEven(v)) & 0xFFu; };
    return (byte(c.A) << 24) | (byte(c.R) << 16) | (byte(c.G) << 8) | byte(c.B);
}

SmoothColour ColourToSmoothColour(Colour c) {
    return {static_cast<float>(AlphaOf(c)), static_cast<float>(RedOf(c)), static_cast<float>(GreenOf(c)),
            static_cast<float>(BlueOf(c))};
}

SmoothColour SmoothColourRate(const SmoothColour& c, Colour target, float time) {
    const SmoothColour t = ColourToSmoothColour(target);
    // From A 0 to a target alpha of 255 in 2 seconds, the A rate is 127.5 per second.
    return {(t.A - c.A) / time, (t.R - c.R) / time, (t.G - c.G) / time, (t.B - c.B) / time};
}

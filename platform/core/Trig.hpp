#pragma once
// Sine, cosine and arc tangent of 32-bit reals that give the same bits on every
// system. The C libraries' float versions do not: glibc's sinf, cosf and atan2f
// and MinGW's round differently for some arguments, enough for the particle
// systems of a Linux and a Windows build to drift apart within a second. In
// double, rounded once to float, both give the same results.
#include <cmath>

#include "platform/core/Float4.hpp"

inline float Sine(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
inline float Cosine(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
inline float ArcTan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Sine and cosine of four angles at once, for turning many quads: float arithmetic
// only, within two units in the last place of the true values, and the same bits on
// every system. Angles beyond ±8192 radians, infinities and NaN go through Sine and
// Cosine.
void SineCosine(Float4 angle, Float4& sine, Float4& cosine);

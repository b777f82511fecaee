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
// only, and the same bits on every system. Up to ±8192 radians the absolute error
// stays below 1e-7 (7.8e-8 measured), which is what turning a quad needs; within
// ±π/4 the results are also within one unit in the last place. The relative error
// is not bounded like that: near the zeros of sine and cosine away from 0 the
// results are small and their relative error far larger (8e-5 measured near 6715).
// Angles beyond ±8192 radians, infinities and NaN go through Sine and Cosine.
void SineCosine(Float4 angle, Float4& sine, Float4& cosine);

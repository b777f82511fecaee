#pragma once
// Sine, cosine and arc tangent of 32-bit reals that give the same bits on every
// system. The C libraries' float versions do not: glibc's sinf, cosf and atan2f
// and MinGW's round differently for some arguments, enough for the particle
// systems of a Linux and a Windows build to drift apart within a second. In
// double, rounded once to float, both give the same results.
#include <cmath>

inline float Sine(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
inline float Cosine(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
inline float ArcTan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

#pragma once
// The x87 unit as the reference of the integer extended-precision arithmetic: where
// long double is the x86 extended format (Linux and Windows on x86), tests compare
// against it; elsewhere (WebAssembly's 113-bit long double) they are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/Extended.hpp"

inline constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64;

#define SKIP_WITHOUT_X87()                                 \
    if (!kLongDoubleIsX87)                                 \
    GTEST_SKIP() << "long double is not the x86 extended " \
                    "format here: nothing to compare against"

// The same value as an Extended (finite values only).
inline Extended ExtendedOf(long double v) {
    if (v == 0) return std::signbit(v) ? -Extended{} : Extended{};
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(v), &exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const Extended magnitude = Extended::FromParts(false, significand, exponent - 64);
    return v < 0 ? -magnitude : magnitude;
}

// Same value and sign (finite values only).
inline bool SameExtended(Extended e, long double v) {
    const Extended w = ExtendedOf(v);
    return e.IsFinite() && e.IsNegative() == w.IsNegative() && e.Significand() == w.Significand() &&
           e.Exponent() == w.Exponent();
}

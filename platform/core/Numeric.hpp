#pragma once
// Float-to-integer conversions that are defined for every input: NaN becomes 0
// and anything beyond the int32 range saturates. Every such conversion in the
// system goes through these.
#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero.
constexpr std::int32_t SaturateToInt32(long double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

constexpr std::int32_t SaturateToInt32(double v) { return SaturateToInt32(static_cast<long double>(v)); }
// The same for a float, without going through long double: −2^31 and 2^31 are
// floats, so the bounds compare exactly.
constexpr std::int32_t SaturateToInt32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Nearest integer, halves to the even neighbour (the default rounding mode).
inline std::int32_t RoundHalfEven(long double v) { return SaturateToInt32(std::nearbyint(v)); }
inline std::int32_t RoundHalfEven(double v) { return SaturateToInt32(std::nearbyint(v)); }
inline std::int32_t RoundHalfEven(float v) { return SaturateToInt32(std::nearbyint(v)); }

// value / 2^shift (1 ≤ shift ≤ 62) to the nearest integer, halves to the even one,
// saturated to the int32 range: integer arithmetic that every system does alike.
constexpr std::int32_t RoundHalfEvenShifted(std::int64_t value, int shift) {
    std::int64_t quotient = value >> shift;  // rounds down
    const std::int64_t rest = value - quotient * (std::int64_t{1} << shift);
    const std::int64_t half = std::int64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (quotient & 1) != 0)) ++quotient;
    if (quotient > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (quotient < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(quotient);
}

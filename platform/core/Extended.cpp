/*
 * Rounds wide binary values to a chosen precision, packs rounded values into float and double bit
 * patterns, and implements Extended. An Extended holds a sign, a kind (finite, Infinite or NaN)
 * and a 64-bit significand, which Round leaves with its top bit set and whose lowest bit weighs
 * 2^exponent_. Addition, multiplication and division form their result exactly in up to 128 bits,
 * keep a sticky flag for any lower part, and round once in Round to nearest with ties to even.
 */
#include "platform/core/Extended.hpp"

#include <bit>
#include <limits>
#include <utility>

namespace {

// Returns the index of the highest set bit. v must be non-zero, which RoundToPrecision checks
// before calling.
int TopBit(UInt128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(v));
}

}  // namespace

RoundedBinary RoundToPrecision(UInt128 value, std::int32_t exponent, bool sticky, int precision,
                               std::int32_t minExponent) {
    if (value == 0) return {};
    const std::int64_t top = TopBit(value) + static_cast<std::int64_t>(exponent);
    // top is the weight of the value's highest bit, and position is the weight of the lowest bit
    // kept, raised to minExponent for subnormals. shift counts the dropped bits. When shift is not
    // positive, the value already fits and is only moved up to position.
    std::int64_t position = top - precision + 1;
    if (position < minExponent) position = minExponent;
    const std::int64_t shift = position - exponent;
    if (shift <= 0) return {static_cast<std::uint64_t>(value << -shift), static_cast<std::int32_t>(position)};

    UInt128 kept = 0;
    bool up = false;
    // Shifting a 128-bit value by 128 or more is undefined, so these cases compare the whole value
    // with half a step. At exactly 128 the kept 0 is even, so a tie rounds up only with sticky.
    if (shift > 128) {
        up = false;  // value < 2^128 ≤ half a step
    } else if (shift == 128) {
        const UInt128 half = UInt128{1} << 127;
        up = value > half || (value == half && sticky);
    } else {
        kept = value >> shift;
        const UInt128 rest = value & ((UInt128{1} << shift) - 1);
        const UInt128 half = UInt128{1} << (shift - 1);
        up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
    }
    if (up) ++kept;
    // Example with precision 2, value 7, exponent 0: position is 1 and kept is 3. rest 1 is a tie
    // and kept is odd, so kept becomes 4. That no longer fits in 2 bits, so the result ends as 2 ×
    // 2^2 = 8.
    if (kept >> precision) {  // carried into a new top bit
        kept >>= 1;
        ++position;
    }
    return {static_cast<std::uint64_t>(kept), static_cast<std::int32_t>(position)};
}

namespace {

// Sign, biased exponent and fraction of a finite rounded value in an IEEE binary
// format with `fraction` stored bits and the given bias.
template <typename Bits>
Bits Assemble(bool negative, RoundedBinary r, int fraction, int bias, Bits infinity) {
    const Bits sign = negative ? Bits{1} << (sizeof(Bits) * 8 - 1) : 0;
    if (r.significand == 0) return sign;
    const int top = 63 - std::countl_zero(r.significand);
    const std::int64_t unbiased = static_cast<std::int64_t>(top) + r.exponent;
    // RoundDecimal's overflow marker also ends here, because its exponent exceeds every bias.
    if (unbiased > bias) return sign | infinity;
    if (unbiased < 1 - bias) {  // subnormal: the rounding put the lowest bit at 2^(1 − bias − fraction)
        // When r was rounded with the floor 1 − bias − fraction, this shift is 0. A subnormal that
        // rounds up to 2^(1 − bias) instead has unbiased 1 − bias and takes the normal branch with
        // biased exponent 1.
        return sign | static_cast<Bits>(r.significand << (r.exponent - (1 - bias - fraction)));
    }
    // r may have at most fraction + 1 bits, as rounding at the format's precision gives. For
    // example, 1.0 arrives as {1, 0}: top 0, biased 127 for a float, with the hidden bit masked
    // off.
    const Bits significand = static_cast<Bits>(r.significand) << (fraction - top);
    const Bits biased = static_cast<Bits>(unbiased + bias);
    return sign | (biased << fraction) | (significand & ((Bits{1} << fraction) - 1));
}

}  // namespace

float AssembleFloat(bool negative, RoundedBinary r) {
    return std::bit_cast<float>(Assemble<std::uint32_t>(negative, r, 23, 127, 0x7F800000u));
}

double AssembleDouble(bool negative, RoundedBinary r) {
    return std::bit_cast<double>(Assemble<std::uint64_t>(negative, r, 52, 1023, 0x7FF0000000000000ull));
}

Extended Extended::Infinity(bool negative) {
    Extended e;
    e.kind_ = Kind::Infinite;
    e.negative_ = negative;
    return e;
}

Extended Extended::NotANumber() {
    Extended e;
    e.kind_ = Kind::NaN;
    return e;
}

Extended Extended::Zero(bool negative) {
    Extended e;
    e.negative_ = negative;
    return e;
}

Extended Extended::Round(bool negative, UInt128 value, std::int32_t exponent, bool sticky) {
    if (value == 0) return Zero(negative);
    Extended e;
    e.negative_ = negative;
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high == 0) {  // 64 bits or fewer: exact (then nothing lies below either)
        const auto low = static_cast<std::uint64_t>(value);
        const int lead = std::countl_zero(low);
        e.significand_ = low << lead;
        e.exponent_ = exponent - lead;
        return e;
    }
    // The top 64 bits, rounded by the ones below them and the sticky flag.
    const int shift = 64 - std::countl_zero(high);
    // shift counts the bits above the low 64. For example, a 100-bit value has shift 36 and keeps
    // bits 99..36.
    auto kept = static_cast<std::uint64_t>(value >> shift);
    const UInt128 rest = value & ((UInt128{1} << shift) - 1);
    const UInt128 half = UInt128{1} << (shift - 1);
    e.exponent_ = exponent + shift;
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
        if (++kept == 0) {  // carried out of the top bit
            kept = 1ull << 63;
            ++e.exponent_;
        }
    }
    e.significand_ = kept;
    return e;
}

Extended Extended::FromParts(bool negative, std::uint64_t significand, std::int32_t exponent) {
    return Round(negative, significand, exponent, false);
}

Extended Extended::FromWideParts(bool negative, UInt128 significand, std::int32_t exponent, bool belowNonZero) {
    return Round(negative, significand, exponent, belowNonZero);
}

Extended Extended::FromFloat(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF) return fraction != 0 ? NotANumber() : Infinity(negative);
    // A zero or subnormal float has no hidden bit and weighs fraction × 2^-149, and a zero
    // fraction becomes a Zero that keeps the float's sign. Normal floats add the hidden bit. For
    // example, 1.0f is 2^23 × 2^(127 − 150) = 1.
    if (biased == 0) return FromParts(negative, fraction, -149);
    return FromParts(negative, fraction | 0x800000u, static_cast<std::int32_t>(biased) - 150);
}

Extended Extended::FromInt(std::int64_t x) {
    const bool negative = x < 0;
    // Negating in unsigned arithmetic keeps the most negative int64 defined; its magnitude is
    // 2^63.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    return FromParts(negative, magnitude, 0);
}

Extended Extended::operator-() const {
    if (kind_ == Kind::NaN) return *this;
    Extended e = *this;
    e.negative_ = !negative_;
    return e;
}

Extended operator+(Extended a, Extended b) {
    using Kind = Extended::Kind;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return Extended::NotANumber();
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        if (a.kind_ == Kind::Infinite && b.kind_ == Kind::Infinite && a.negative_ != b.negative_)
            return Extended::NotANumber();
        return a.kind_ == Kind::Infinite ? a : b;
    }
    // Two zeros give −0 only when both are negative, as IEEE addition does when rounding to
    // nearest.
    if (a.IsZero() && b.IsZero()) return Extended::Zero(a.negative_ && b.negative_);
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;

    // a is the larger in magnitude; b is aligned to it with 62 bits to spare below.
    if (b.exponent_ > a.exponent_ || (b.exponent_ == a.exponent_ && b.significand_ > a.significand_)) std::swap(a, b);
    const std::int64_t distance = static_cast<std::int64_t>(a.exponent_) - b.exponent_;
    const UInt128 big = static_cast<UInt128>(a.significand_) << 62;
    const UInt128 small = static_cast<UInt128>(b.significand_) << 62;
    UInt128 aligned = 0;
    bool sticky = false;
    // From distance 127 on, b lies wholly below every kept bit. Because b is non-zero, it only
    // sets sticky.
    if (distance >= 127) {
        sticky = true;
    } else {
        aligned = small >> distance;
        sticky = distance > 0 && (small & ((UInt128{1} << distance) - 1)) != 0;
    }
    const std::int32_t exponent = a.exponent_ - 62;
    if (a.negative_ == b.negative_) return Extended::Round(a.negative_, big + aligned, exponent, sticky);
    // The bits of b lost to the right lower the difference by less than one unit: the
    // difference is one unit less, plus a fraction the sticky flag stands for.
    const UInt128 difference = big - aligned - (sticky ? 1 : 0);
    if (difference == 0 && !sticky) return Extended::Zero(false);
    return Extended::Round(a.negative_, difference, exponent, sticky);
}

Extended operator-(Extended a, Extended b) { return a + (-b); }

Extended operator*(Extended a, Extended b) {
    using Kind = Extended::Kind;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return Extended::NotANumber();
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        if (a.IsZero() || b.IsZero()) return Extended::NotANumber();
        return Extended::Infinity(negative);
    }
    if (a.IsZero() || b.IsZero()) return Extended::Zero(negative);
    // Two 64-bit significands give at most 128 bits, so the product is exact and needs no sticky
    // flag.
    const UInt128 product = static_cast<UInt128>(a.significand_) * b.significand_;
    return Extended::Round(negative, product, a.exponent_ + b.exponent_, false);
}

Extended operator/(Extended a, Extended b) {
    using Kind = Extended::Kind;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return Extended::NotANumber();
    if (a.kind_ == Kind::Infinite)
        return b.kind_ == Kind::Infinite ? Extended::NotANumber() : Extended::Infinity(negative);
    if (b.kind_ == Kind::Infinite) return Extended::Zero(negative);
    if (b.IsZero()) return a.IsZero() ? Extended::NotANumber() : Extended::Infinity(negative);
    if (a.IsZero()) return Extended::Zero(negative);
    // 64 or 65 quotient bits, then one more from the remainder, and whether anything
    // is left after it.
    const UInt128 numerator = static_cast<UInt128>(a.significand_) << 64;
    const UInt128 quotient = numerator / b.significand_;
    UInt128 remainder = (numerator % b.significand_) << 1;
    const bool guard = remainder >= b.significand_;
    if (guard) remainder -= b.significand_;
    // Both significands have their top bit set, so numerator / b lies between 2^63 and 2^65. The
    // appended guard bit doubles the value once more, hence the exponent −64 − 1 = −65.
    return Extended::Round(negative, (quotient << 1) | (guard ? 1 : 0), a.exponent_ - b.exponent_ - 65, remainder != 0);
}

float Extended::ToFloat() const {
    if (kind_ == Kind::NaN) return std::numeric_limits<float>::quiet_NaN();
    if (kind_ == Kind::Infinite)
        return negative_ ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    // The common case in 64 bits: a normal float, rounded at the 24th bit.
    const std::int32_t top = exponent_ + 63;
    // top is the value's binary exponent. Up to 126, even a carry from rounding leaves a normal
    // finite float. 127 and subnormal values take the general path below, which yields infinity or
    // rounds at the subnormal floor.
    if (significand_ != 0 && top >= -126 && top <= 126) {
        auto kept = static_cast<std::uint32_t>(significand_ >> 40);
        const std::uint64_t rest = significand_ & ((1ull << 40) - 1);
        std::int32_t exponent = exponent_ + 40;
        // Half of the 40 dropped bits is 2^39. An Extended holds its value exactly, so a tie is
        // decided by kept's parity alone.
        if (rest > (1ull << 39) || (rest == (1ull << 39) && (kept & 1) != 0)) {
            if (++kept == (1u << 24)) {  // carried into a new top bit
                kept = 1u << 23;
                ++exponent;
            }
        }
        return AssembleFloat(negative_, RoundedBinary{kept, exponent});
    }
    return AssembleFloat(negative_, RoundToPrecision(significand_, exponent_, false, 24, -149));
}

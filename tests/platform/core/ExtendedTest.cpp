// Extended, extended precision in integers: every operation rounded once to 64
// bits, zeros, infinities and NaN, the last rounding to float and double, random
// operations against the x87 unit, and π.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "platform/core/Extended.hpp"
#include "tests/support/X87Reference.hpp"

namespace {

// The value is significand × 2^exponent with the given sign, where the exponent belongs to the
// integer significand: kOne with -63 is 1.
Extended Parts(std::uint64_t significand, std::int32_t exponent, bool negative = false) {
    return Extended::FromParts(negative, significand, exponent);
}
Extended Int(std::int64_t v) { return Extended::FromInt(v); }

constexpr std::uint64_t kOne = 0x8000000000000000ull;  // 1 = kOne × 2^-63

// Results worked out by hand: ties to even at the 64th bit, carries, cancellation
// with lost bits, and the quotients whose 65th bit decides.
TEST(Extended, RoundsEveryOperationOnceToSixtyFourBits) {
    // Every expected significand has its top bit set, so each result must come back normalized.
    // 1/3 is 0xAAAA…A with …AAA beyond the 64th bit, so it rounds up to …AB × 2^-65. (2^64 - 1)^2
    // = (2^64 - 2) × 2^64 + 1, and the 1 left below rounds down. 1 - 2^-65 is all ones × 2^-64
    // plus half a unit; that odd tie carries to 2^64, which normalizes to kOne × 2^-63.
    const struct {
        const char* name;
        Extended result;
        std::uint64_t significand;
        std::int32_t exponent;
    } cases[] = {
        {"1/3", Int(1) / Int(3), 0xAAAAAAAAAAAAAAABull, -65},
        {"2/3", Int(2) / Int(3), 0xAAAAAAAAAAAAAAABull, -64},
        {"38/65535", Int(38) / Int(65535), 0x9800980098009801ull, -74},
        {"1 + 2^-64 ties to even (down)", Int(1) + Parts(1, -64), kOne, -63},
        {"1 + 2^-63 + 2^-64 ties to even (up)", Parts(kOne + 1, -63) + Parts(1, -64), kOne + 2, -63},
        {"1 + 2^-64 + 2^-90 is above the tie", Int(1) + (Parts(1, -64) + Parts(1, -90)), kOne + 1, -63},
        {"1 - 2^-64 is exact", Int(1) - Parts(1, -64), 0xFFFFFFFFFFFFFFFFull, -64},
        {"1 - 2^-65 ties and carries to 1", Int(1) - Parts(1, -65), kOne, -63},
        {"1 - 2^-200 rounds back to 1", Int(1) - Parts(1, -200), kOne, -63},
        {"(2^32 + 1)(2^32 - 1) is exact", Parts(0xFFFFFFFFull + 2, 0) * Parts(0xFFFFFFFFull, 0), 0xFFFFFFFFFFFFFFFFull,
         0},
        {"(2^64 - 1)^2", Parts(~0ull, 0) * Parts(~0ull, 0), 0xFFFFFFFFFFFFFFFEull, 64},
        {"-3 × 0.5", Int(-3) * Extended::FromFloat(0.5f), 0xC000000000000000ull, -63},
        {"0.1f as it is", Extended::FromFloat(0.1f), 0xCCCCCD0000000000ull, -67},
        {"int64 minimum", Int(std::numeric_limits<std::int64_t>::min()), kOne, 0},
    };
    // The magnitude is checked through Significand and Exponent; the sign is checked separately
    // for the two negative cases below.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.result.IsFinite()) << c.name;
        EXPECT_EQ(c.result.Significand(), c.significand) << c.name;
        EXPECT_EQ(c.result.Exponent(), c.exponent) << c.name;
    }
    EXPECT_TRUE((Int(-3) * Extended::FromFloat(0.5f)).IsNegative());
    EXPECT_TRUE(Int(std::numeric_limits<std::int64_t>::min()).IsNegative());
}

// The results are converted with ToFloat so that the sign of each zero and infinity can be seen: x
// - x gives +0, and -0 + 0 gives +0.
TEST(Extended, ZerosInfinitiesAndNaN) {
    const Extended zero, one = Int(1), inf = Extended::FromFloat(std::numeric_limits<float>::infinity());
    const struct {
        const char* name;
        Extended result;
        float expected;  // NaN for NaN
    } cases[] = {
        {"x - x", one - one, 0.0f},
        {"-0 + -0", -zero + -zero, -0.0f},
        {"-0 + 0", -zero + zero, 0.0f},
        {"-0 × 5", -zero * Int(5), -0.0f},
        {"0 / -5", zero / Int(-5), -0.0f},
        {"1 / 0", one / zero, std::numeric_limits<float>::infinity()},
        {"-1 / 0", -one / zero, -std::numeric_limits<float>::infinity()},
        {"1 / inf", one / inf, 0.0f},
        {"inf + 1", inf + one, std::numeric_limits<float>::infinity()},
        {"inf - inf", inf - inf, std::numeric_limits<float>::quiet_NaN()},
        {"0 × inf", zero * inf, std::numeric_limits<float>::quiet_NaN()},
        {"0 / 0", zero / zero, std::numeric_limits<float>::quiet_NaN()},
        {"inf / inf", inf / inf, std::numeric_limits<float>::quiet_NaN()},
        {"NaN + 1", zero / zero + one, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        const float got = c.result.ToFloat();
        // Only NaN is unequal to itself, which marks the cases that expect NaN.
        if (c.expected != c.expected) {
            EXPECT_TRUE(c.result.IsNaN()) << c.name;
            EXPECT_NE(got, got) << c.name;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(c.expected)) << c.name;
        }
    }
}

// The last rounding to float, where subnormals and overflow change the place of
// the rounding bit.
TEST(Extended, RoundsOnceMoreToFloat) {
    // 0x1000001 × 2^-24 is 1 + 2^-24, exactly half a float unit above 1, so it ties to the even 1.
    // 0x7FFFFF8 × 2^-153 is 2^-126 - 2^-150, halfway between the largest subnormal, whose
    // significand is odd, and 2^-126, so it rounds up into the normals. 0x1FFFFFF × 2^103 is
    // FLT_MAX + 2^103, the tie at the top, and rounds to 2^128, which is infinity.
    const struct {
        Extended value;
        float asFloat;
    } floats[] = {
        {Parts(0x1000001, -24), 1.0f},                                    // tie, even below
        {Parts(0x1000003, -24), 0x1.000004p+0f},                          // tie, even above
        {Parts(0x1FFFFFF, -25), 1.0f},                                    // tie, carries to 1
        {Parts(0x1FFFFFF, 102), 0x1p+127f},                               // the same near the top
        {Parts(1, -150), 0.0f},                                           // half the least subnormal
        {Parts(3, -151), 0x1p-149f},                                      // above that half
        {Parts(1, -150) + Parts(1, -200), 0x1p-149f},                     // just above it
        {Parts(0x7FFFFF8, -153), 0x1p-126f},                              // carries into the normals
        {Parts(0xFFFFFF, 104) + Parts(0xFFFF, 83), 0x1.fffffep+127f},     // below the tie: FLT_MAX
        {Parts(0x1FFFFFF, 103), std::numeric_limits<float>::infinity()},  // the tie above FLT_MAX
        {-Parts(3, -151), -0x1p-149f},
    };
    // The bit patterns are compared, so the sign of -0x1p-149f and of each zero matters.
    for (const auto& c : floats) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value.ToFloat()), std::bit_cast<std::uint32_t>(c.asFloat))
            << c.value.Significand() << " × 2^" << c.value.Exponent();
    }
}

// Random operands of every shape against the x87 unit: full and short significands,
// runs of ones, near-cancellations and exponents far apart.
TEST(Extended, AgreesWithTheX87UnitOnRandomOperations) {
    SKIP_WITHOUT_X87();
    std::mt19937_64 random(12);
    // Each operand is built both as an Extended and as a long double reference. Case 0 keeps a
    // 24-bit significand, case 1 sets a run of ones, case 2 shifts bits away and case 3 gives
    // zero. Exponents range from -164 to 35.
    auto operand = [&](long double& reference) {
        const bool negative = (random() & 1) != 0;
        std::uint64_t significand = random();
        switch (random() % 6) {
            case 0: significand &= 0xFFFFFF0000000000ull; break;
            case 1: significand |= 0xFFFFFFFFFF000000ull; break;
            case 2: significand >>= random() % 64; break;
            case 3: significand = 0; break;
            default: break;
        }
        const int exponent = static_cast<int>(random() % 200) - 164;
        // ldexp scales the 64-bit significand by a power of two, so the reference is exact
        // whenever long double holds a 64-bit significand.
        reference = std::ldexp(static_cast<long double>(significand), exponent);
        if (negative) reference = -reference;
        return Extended::FromParts(negative, significand, exponent);
    };
    int failures = 0;
    for (int i = 0; i < 400000 && failures < 10; ++i) {
        long double a = 0, b = 0;
        const Extended x = operand(a);
        Extended y = operand(b);
        // On every third iteration b is moved close to a, adding at most 999 × 2^(x's exponent -
        // k) with k below 70, so a - b loses most of its leading bits.
        if (i % 3 == 0) {  // close to x: the subtraction cancels
            b = a + std::ldexp(static_cast<long double>(random() % 1000),
                               static_cast<int>(x.Exponent()) - static_cast<int>(random() % 70));
            y = ExtendedOf(b);
        }
        long double want = 0;
        Extended got;
        // i % 4 chooses the operation and i % 3 the near operands, so every operation meets near
        // and far operands over a cycle of 12.
        switch (i % 4) {
            case 0:
                want = a + b;
                got = x + y;
                break;
            case 1:
                want = a - b;
                got = x - y;
                break;
            case 2:
                want = a * b;
                got = x * y;
                break;
            default:
                // A zero divisor is skipped before either side divides; division by zero is
                // covered in ZerosInfinitiesAndNaN.
                if (b == 0) continue;
                want = a / b;
                got = x / y;
        }
        // The extended result and its further rounding by ToFloat must both match: the reference
        // is cast to float directly from the long double.
        const bool same = SameExtended(got, want) && std::bit_cast<std::uint32_t>(got.ToFloat()) ==
                                                         std::bit_cast<std::uint32_t>(static_cast<float>(want));
        if (!same) ++failures;
        EXPECT_TRUE(same) << "operation " << i % 4 << " of " << static_cast<double>(a) << " and "
                          << static_cast<double>(b);
    }
}

TEST(Extended, PiIsTheX87Constant) {
    SKIP_WITHOUT_X87();
    EXPECT_TRUE(SameExtended(ExtendedPi(), std::numbers::pi_v<long double>));
}

}  // namespace

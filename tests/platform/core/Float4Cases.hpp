// Lane-by-lane checks of Float4 against the scalar operations it stands for,
// included by one test file per form (FLOAT4_SUITE names the suite).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Float4.hpp"

namespace {

// A NaN and both infinities, shared by the checks and by kValues.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Values that tell rounding, signs, zeros, infinities, NaN and the int32 limits apart.
const std::vector<float> kValues = {0.0f,          -0.0f,          1.0f,  -1.5f, 2.5f,    1e-40f,
                                    -3.75e7f,      kInf,           -kInf, kNan,  255.49f, 2147483520.0f,
                                    2147483648.0f, -2147483648.0f, 0.1f,  7.0f,  -1e-30f, 8388608.0f};

// The same bits, or both NaN.
bool Same(float a, float b) {
    // Comparing bits tells 0 from -0; any two NaNs count as the same whatever their payload.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b);
}

// Every pair (a, b) of values, four pairs at a time.
template <class Check>
void ForEachPairOfLanes(Check check) {
    // The a lanes all hold value i, and the b lanes hold four consecutive values starting at j,
    // wrapping around. With 18 values, j runs 0, 4 … 16, and the last group takes indices 16, 17,
    // 0 and 1, giving 90 calls in all.
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        for (std::size_t j = 0; j < kValues.size(); j += 4) {
            float a[4];
            float b[4];
            for (int k = 0; k < 4; ++k) {
                a[k] = kValues[i];
                b[k] = kValues[(j + static_cast<std::size_t>(k)) % kValues.size()];
            }
            check(a, b);
        }
    }
}

// The max and min references return the second operand whenever the comparison is false, so with a
// NaN in either lane, or with 0 against -0, Max and Min must also return the lane of y. Select
// takes x where the mask is set and y elsewhere, which gives the same values as min.
TEST(FLOAT4_SUITE, ArithmeticIsTheScalarArithmetic) {
    ForEachPairOfLanes([](const float* a, const float* b) {
        const Float4 x = Load4(a);
        const Float4 y = Load4(b);
        const struct {
            const char* name;
            Float4 got;
            float (*want)(float, float);
        } cases[] = {
            {"+", x + y, [](float p, float q) { return p + q; }},
            {"-", x - y, [](float p, float q) { return p - q; }},
            {"*", x * y, [](float p, float q) { return p * q; }},
            {"/", x / y, [](float p, float q) { return p / q; }},
            {"max", Max(x, y), [](float p, float q) { return p > q ? p : q; }},
            {"min", Min(x, y), [](float p, float q) { return p < q ? p : q; }},
            {"negate", -x, [](float p, float) { return -p; }},
            {"abs", Abs(x), [](float p, float) { return std::fabs(p); }},
            {"sqrt", Sqrt(x), [](float p, float) { return std::sqrt(p); }},
            {"select", Select(x < y, x, y), [](float p, float q) { return p < q ? p : q; }},
        };
        for (const auto& c : cases) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(Same(Lane(c.got, k), c.want(a[k], b[k]))) << a[k] << " " << c.name << " " << b[k];
            }
        }
    });
}

// Bit k of the expected mask is the scalar comparison in lane k, which lets LaneBits be checked
// against it directly.
TEST(FLOAT4_SUITE, ComparisonsGiveOneBitPerLane) {
    ForEachPairOfLanes([](const float* a, const float* b) {
        const Float4 x = Load4(a);
        const Float4 y = Load4(b);
        const auto bits = [&](bool (*test)(float, float)) {
            int r = 0;
            for (int k = 0; k < 4; ++k) r |= (test(a[k], b[k]) ? 1 : 0) << k;
            return r;
        };
        EXPECT_EQ(LaneBits(x == y), bits([](float p, float q) { return p == q; }));
        EXPECT_EQ(LaneBits(x != y), bits([](float p, float q) { return p != q; }));
        EXPECT_EQ(LaneBits(x < y), bits([](float p, float q) { return p < q; }));
        EXPECT_EQ(LaneBits(x <= y), bits([](float p, float q) { return p <= q; }));
        EXPECT_EQ(LaneBits(x > y), bits([](float p, float q) { return p > q; }));
        EXPECT_EQ(LaneBits(x >= y), bits([](float p, float q) { return p >= q; }));
        // Masks combine with | and & like booleans, and ! flips only the four lane bits, hence the
        // 0xF.
        EXPECT_EQ(LaneBits((x < y) | (x == y)), LaneBits(x <= y));
        EXPECT_EQ(LaneBits((x <= y) & (x >= y)), LaneBits(x == y));
        EXPECT_EQ(LaneBits(!(x < y)), 0xF & ~LaneBits(x < y));
    });
}

// The values are taken four at a time, and the last group wraps around to the start of kValues.
TEST(FLOAT4_SUITE, IntegerLanes) {
    for (std::size_t i = 0; i < kValues.size(); i += 4) {
        float a[4];
        for (int k = 0; k < 4; ++k) a[k] = kValues[(i + static_cast<std::size_t>(k)) % kValues.size()];
        std::uint32_t truncated[4];
        // The lower bound -2147483904 is the float just below -2^31, so -2^31 itself fits while
        // 2^31 does not. A NaN fails both comparisons, so every value outside int32, including
        // NaN, is expected as 0x80000000.
        Store4(truncated, TruncateToBits(Load4(a)));
        std::uint32_t bits[4];
        // Integer shift, OR and XOR on the raw float bits must match the same operations done on
        // scalars.
        Store4(bits, (ShiftLeft<3>(BitsOf(Load4(a))) | SplatBits4(5u)) ^ SplatBits4(0xF0u));
        for (int k = 0; k < 4; ++k) {
            const bool fits = a[k] > -2147483904.0f && a[k] < 2147483648.0f;
            const std::uint32_t want = fits ? static_cast<std::uint32_t>(static_cast<std::int32_t>(a[k])) : 0x80000000u;
            EXPECT_EQ(truncated[k], want) << a[k];
            EXPECT_EQ(bits[k], ((std::bit_cast<std::uint32_t>(a[k]) << 3) | 5u) ^ 0xF0u) << a[k];
        }
    }
    const std::uint32_t counts[4] = {0u, 7u, 0xFFFFFFF9u, 0x80000000u};  // 0, 7, −7, −2^31
    const Bits4 n = Load4Bits(counts);
    // The lanes convert as signed int32, so 0xFFFFFFF9 becomes -7.
    EXPECT_EQ(Lane(ToFloat4(n), 2), -7.0f);
    EXPECT_EQ(Lane(ToFloat4(n), 3), -2147483648.0f);
    // Adding 1 and clearing bit 0 leaves even values unchanged: 0 gives 0 and 0x80000000 gives
    // 0x80000000, while 7 becomes 8 and -7 becomes -6. Only lanes 0 and 3 compare equal, giving
    // 0b1001.
    EXPECT_EQ(LaneBits(((n + SplatBits4(1u)) & SplatBits4(~1u)) == Load4Bits(counts)), 0b1001);
    // FloatOf reinterprets the lane bits without converting them, so the bits of 1.0f read back as
    // 1.0f.
    EXPECT_EQ(Lane(FloatOf(SplatBits4(0x3F800000u)), 1), 1.0f);
}

}  // namespace

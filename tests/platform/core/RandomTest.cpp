// The process-wide integer generator (RandomInt) worked by hand from seed 0, and
// Numeric's float-to-integer conversions, defined for every input.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/Numeric.hpp"
#include "platform/core/Random.hpp"

namespace {

// The generator worked by hand from its definition.
std::int32_t Expected(std::uint32_t& seed, std::uint32_t range) {
    seed = seed * 134775813u + 1u;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(seed) * range) >> 32);
}

TEST(RandomInt, FirstValuesFromSeedZero) {
    // seed 1 after the first call, 134775814 after the second.
    ResetRandomInt();
    EXPECT_EQ(RandomInt(713), 0);  // 1 × 713 >> 32
    EXPECT_EQ(RandomIntSeed(), 1u);
    EXPECT_EQ(RandomInt(609), 19);  // 134775814 × 609 >> 32

    ResetRandomInt();
    std::uint32_t seed = 0;
    for (std::uint32_t range : {1u, 2u, 3u, 10u, 713u, 609u, 810u, 65536u, 2147483647u}) {
        const std::int32_t want = Expected(seed, range);
        const std::int32_t got = RandomInt(static_cast<std::int32_t>(range));
        EXPECT_EQ(got, want) << "range " << range;
        EXPECT_GE(got, 0);
        EXPECT_LT(static_cast<std::uint32_t>(got), range);
    }
}

TEST(RandomInt, ZeroRangeGivesZeroButAdvances) {
    ResetRandomInt();
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomIntSeed(), 1u);
}

TEST(Numeric, ConversionsAreDefinedForEveryInput) {
    struct Case {
        long double in;
        std::int32_t truncated;
        std::int32_t rounded;
    } cases[] = {
        {0.5L, 0, 0},
        {1.5L, 1, 2},
        {2.5L, 2, 2},
        {-2.5L, -2, -2},
        {7.5L, 7, 8},
        {-0.7L, 0, -1},
        {1e30L, INT32_MAX, INT32_MAX},
        {-1e30L, INT32_MIN, INT32_MIN},
        {__builtin_nanl(""), 0, 0},
        {__builtin_infl(), INT32_MAX, INT32_MAX},
        // The int32 limits and the float just below 2^31.
        {2147483520.0L, 2147483520, 2147483520},
        {2147483648.0L, INT32_MAX, INT32_MAX},
        {-2147483648.0L, INT32_MIN, INT32_MIN},
    };
    // Every case is a float too, and each width converts alike.
    for (const Case& c : cases) {
        EXPECT_EQ(SaturateToInt32(c.in), c.truncated) << static_cast<double>(c.in);
        EXPECT_EQ(SaturateToInt32(static_cast<double>(c.in)), c.truncated) << static_cast<double>(c.in);
        EXPECT_EQ(SaturateToInt32(static_cast<float>(c.in)), c.truncated) << static_cast<double>(c.in);
        EXPECT_EQ(RoundHalfEven(c.in), c.rounded) << static_cast<double>(c.in);
        EXPECT_EQ(RoundHalfEven(static_cast<float>(c.in)), c.rounded) << static_cast<double>(c.in);
    }
}

}  // namespace

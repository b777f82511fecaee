// Trig's sine and cosine: within 1e-7 of the true values up to 8192 radians, and
// what zero, far angles and non-numbers give.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/core/Trig.hpp"

namespace {

struct SineCosinePair {
    float sine;
    float cosine;
};

std::vector<SineCosinePair> FourAtATime(const std::vector<float>& angles) {
    std::vector<SineCosinePair> out;
    for (std::size_t i = 0; i < angles.size(); i += 4) {
        float lanes[4] = {};
        for (std::size_t k = 0; k < 4 && i + k < angles.size(); ++k) lanes[k] = angles[i + k];
        Float4 s;
        Float4 c;
        SineCosine(Load4(lanes), s, c);
        for (std::size_t k = 0; k < 4 && i + k < angles.size(); ++k) {
            out.push_back({Lane(s, static_cast<int>(k)), Lane(c, static_cast<int>(k))});
        }
    }
    return out;
}

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Within 1e-7 of the true values (absolute error) over the whole range the
// polynomial serves, including every quadrant boundary, where a wrong quadrant or
// sign would be off by up to 2.
TEST(SineCosine, CloseToTheTrueValuesUpTo8192Radians) {
    std::vector<float> angles;
    for (int i = -200000; i <= 200000; ++i) angles.push_back(static_cast<float>(i) * 0.04096f);
    for (int q = -40; q <= 40; ++q) {
        const float boundary = static_cast<float>(q) * std::numbers::pi_v<float> / 4;
        for (float x = std::nextafter(boundary, -1e9f), n = 0; n < 5; ++n, x = std::nextafter(x, 1e9f)) {
            angles.push_back(x);
        }
    }
    angles.push_back(8192.0f);
    angles.push_back(0.001f);
    angles.push_back(-8192.0f);
    const std::vector<SineCosinePair> got = FourAtATime(angles);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const long double x = angles[i];
        const double sineError = std::fabs(static_cast<double>(got[i].sine - std::sin(x)));
        const double cosineError = std::fabs(static_cast<double>(got[i].cosine - std::cos(x)));
        ASSERT_LT(sineError, 1e-7) << "sine of " << angles[i];
        ASSERT_LT(cosineError, 1e-7) << "cosine of " << angles[i];
    }
}

TEST(SineCosine, ZeroFarAnglesAndNonNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Signed zeros keep their sign in the sine and give cosine 1 exactly.
    const std::vector<SineCosinePair> zeros = FourAtATime({0.0f, -0.0f});
    EXPECT_EQ(Bits(zeros[0].sine), Bits(0.0f));
    EXPECT_EQ(Bits(zeros[1].sine), Bits(-0.0f));
    EXPECT_EQ(zeros[0].cosine, 1.0f);
    EXPECT_EQ(zeros[1].cosine, 1.0f);

    // Beyond ±8192, and infinities, go through Sine and Cosine, lane by lane; the
    // near lane beside them is computed as if alone.
    const std::vector<float> mixed = {8192.5f, 1.25f, -1.0e6f, 3.0e38f, inf, -inf, 2.0f, -8200.0f};
    const std::vector<SineCosinePair> got = FourAtATime(mixed);
    const std::vector<SineCosinePair> alone = FourAtATime({1.25f, 2.0f});
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        if (mixed[i] == 1.25f || mixed[i] == 2.0f) continue;
        const float s = Sine(mixed[i]);
        const float c = Cosine(mixed[i]);
        EXPECT_TRUE(Bits(got[i].sine) == Bits(s) || (std::isnan(s) && std::isnan(got[i].sine))) << mixed[i];
        EXPECT_TRUE(Bits(got[i].cosine) == Bits(c) || (std::isnan(c) && std::isnan(got[i].cosine))) << mixed[i];
    }
    EXPECT_EQ(Bits(got[1].sine), Bits(alone[0].sine));
    EXPECT_EQ(Bits(got[6].cosine), Bits(alone[1].cosine));
    EXPECT_TRUE(std::isnan(got[4].sine));

    const std::vector<SineCosinePair> notANumber = FourAtATime({nan});
    EXPECT_TRUE(std::isnan(notANumber[0].sine));
    EXPECT_TRUE(std::isnan(notANumber[0].cosine));
}

}  // namespace

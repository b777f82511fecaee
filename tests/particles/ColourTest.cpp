// The colour and corner arithmetic particles are drawn with: ModulateAlpha and
// RotatedQuad (platform/graphics/ColourMath), and the smooth colours of
// SmoothColorUnit: clamping, packing with halves to even, rates of change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "particles/SmoothColorUnit.hpp"
#include "platform/graphics/ColourMath.hpp"

namespace {

TEST(ModulateAlpha, ScalesOnlyTheAlpha) {
    const struct {
        Colour colour;
        std::int32_t alpha;
        Colour expected;
    } cases[] = {
        {0xFF123456u, 255, 0xFF123456u},
        {0xFF123456u, 128, 0x80123456u},
        {0xC8ABCDEFu, 100, 0x4EABCDEFu},  // 200 with 100 gives 78
        {0xFFFFFFFFu, 0, 0x00FFFFFFu},
        {0x00FFFFFFu, 255, 0x00FFFFFFu},
        {0xFF000000u, 1, 0x01000000u},
        {0xFF102030u, 256 + 128, 0x80102030u},  // only the low 8 bits of the alpha count
        {0xFF102030u, -1, 0xFF102030u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ModulateAlpha(c.colour, c.alpha), c.expected)
            << std::hex << c.colour << " " << std::dec << c.alpha;
    }
}

TEST(RotatedQuad, CornersOfATurnedScaledRectangle) {
    const struct {
        float angle;
        float scale;
        Point2 corners[4];
    } cases[] = {
        {0.0f, 1.0f, {{84, 92}, {116, 92}, {116, 108}, {84, 108}}},
        {std::numbers::pi_v<float> / 2, 1.0f, {{108, 84}, {108, 116}, {92, 116}, {92, 84}}},
        {std::numbers::pi_v<float>, 1.0f, {{116, 108}, {84, 108}, {84, 92}, {116, 92}}},
        {0.0f, 2.0f, {{68, 84}, {132, 84}, {132, 116}, {68, 116}}},
    };
    for (const auto& c : cases) {
        const Quad q = platform::RotatedQuad({100, 100}, {32, 16}, {16, 8}, c.scale, c.angle);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.corner[i].x, c.corners[i].x, 1e-4) << "angle " << c.angle << " corner " << i;
            EXPECT_NEAR(q.corner[i].y, c.corners[i].y, 1e-4) << "angle " << c.angle << " corner " << i;
        }
    }
    // An origin at the top-left corner turns the quad about that corner.
    const Quad q = platform::RotatedQuad({0, 0}, {10, 4}, {0, 0}, 1.0f, std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(q.corner[1].x, 0.0f, 1e-5);
    EXPECT_NEAR(q.corner[1].y, 10.0f, 1e-5);
}

TEST(SmoothColour, ClampPackAndRate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SmoothColour clamped = ClampSmoothColour({255.5f, -3.0f, nan, inf});
    EXPECT_EQ(clamped, (SmoothColour{255.0f, 0.0f, 0.0f, 255.0f}));
    EXPECT_EQ(ClampSmoothColour({-inf, 0.0f, 12.25f, 255.0f}), (SmoothColour{0.0f, 0.0f, 12.25f, 255.0f}));
    EXPECT_EQ(MakeSmoothColour(300, 1, 2, -1, false), (SmoothColour{300, 1, 2, -1}));
    EXPECT_EQ(MakeSmoothColour(300, 1, 2, -1, true), (SmoothColour{255, 1, 2, 0}));

    // Halves go to the even neighbour.
    EXPECT_EQ(SmoothColourToColour({0.5f, 1.5f, 2.5f, 254.5f}), 0x000202FEu);
    EXPECT_EQ(SmoothColourToColour({255.0f, 127.49f, 127.51f, 0.0f}), 0xFF7F8000u);
    // Out of range is cut to 8 bits, not clamped.
    EXPECT_EQ(SmoothColourToColour({256.0f, -1.0f, 0.0f, 0.0f}), 0x00FF0000u);

    const SmoothColour rate = SmoothColourRate({255, 16, 32, 48}, 0x80204060u, 0.5f);
    EXPECT_EQ(rate, (SmoothColour{-254.0f, 32.0f, 64.0f, 96.0f}));
    EXPECT_EQ(UniformSmoothColour(0.25f), (SmoothColour{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(ColourToSmoothColour(0x01020304u), (SmoothColour{1, 2, 3, 4}));
}

}  // namespace

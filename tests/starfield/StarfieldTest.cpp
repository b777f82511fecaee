// TStarField and TStar: stars placed from the shared generator with their layers in
// turn, empty and zero-width fields, moves that wrap past the edge, and Render
// plotting each star with its layer's alpha.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/core/Random.hpp"
#include "platform/graphics/Canvas.hpp"
#include "starfield/Starfield.hpp"

namespace {

TEST(TStarField, StarsTakeXThenYFromTheSharedSequenceAndCycleLayers) {
    platform::Canvas canvas;
    ResetRandomInt();
    TStarField field(canvas, 400, 713, 609);

    ResetRandomInt();
    std::array<int, 4> perLayer{};
    for (std::int32_t i = 0; i < 400; ++i) {
        const std::int32_t x = RandomInt(713);
        const std::int32_t y = RandomInt(609);
        const TStar& star = field.Star(i);
        ASSERT_EQ(star.X, x) << "star " << i;
        ASSERT_EQ(star.Y, y) << "star " << i;
        ASSERT_EQ(star.Layer, i % 3 + 1) << "star " << i;
        ++perLayer[star.Layer];
    }
    EXPECT_EQ(perLayer[1], 134);
    EXPECT_EQ(perLayer[2], 133);
    EXPECT_EQ(perLayer[3], 133);
    // Exactly two draws per star.
    EXPECT_EQ(RandomIntSeed(), [] {
        ResetRandomInt();
        for (int i = 0; i < 800; ++i) RandomInt(1);
        return RandomIntSeed();
    }());
}

TEST(TStarField, EmptyOrNegativeCountDrawsNothingAndMovesNothing) {
    for (std::int32_t count : {0, -5}) {
        platform::Canvas canvas;
        ResetRandomInt(77);
        TStarField field(canvas, count, 713, 609);
        field.Layer1Alpha = field.Layer2Alpha = field.Layer3Alpha = 255;
        field.Move(1);
        field.Render();
        EXPECT_EQ(field.StarCount, 0);
        EXPECT_TRUE(canvas.Batch().vertices.empty());
        EXPECT_EQ(RandomIntSeed(), 77u) << "no draw for count " << count;
    }
}

TEST(TStarField, WidthZeroPutsEveryStarAtTheLeftAndWrapsOnEveryStep) {
    platform::Canvas canvas;
    ResetRandomInt();
    TStarField field(canvas, 6, 0, 50);
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(field.Star(i).X, 0);

    // Wrapped stars draw their new rows in index order.
    const std::uint32_t before = RandomIntSeed();
    field.Move(1);
    ResetRandomInt(before);
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(field.Star(i).X, 0);
        EXPECT_EQ(field.Star(i).Y, RandomInt(50)) << "star " << i;
        EXPECT_EQ(field.Star(i).Layer, i % 3 + 1) << "wrap keeps the layer";
    }
}

TEST(TStar, AdvanceMovesByLayerAndWrapsOnlyPastTheEdge) {
    constexpr std::int32_t W = 100;
    struct Case {
        std::uint8_t layer;
        std::int32_t x;
        std::int32_t speed;
        std::int32_t wantX;
        bool wraps;
    } cases[] = {
        {1, 10, 1, 11, false},   {2, 10, 1, 12, false},
        {3, 10, 1, 14, false},   {1, W - 1, 1, W, false},  // at the edge, not past it
        {1, W, 1, 0, true},                                // the next step wraps it
        {2, W - 2, 1, W, false}, {2, W - 1, 1, 0, true},
        {3, W - 3, 1, 0, true},  // W + 1 wraps in the same step, overshoot dropped
        {3, W - 4, 1, W, false}, {3, W - 1, 3, 0, true},
        {0, 50, 1, 50, false},   // a layer outside 1..3 stands still
        {7, W + 5, 1, 0, true},  // ...but is still wrapped
        {2, 50, 0, 50, false},   {3, 50, -2, 42, false},
    };
    for (const Case& c : cases) {
        TStar star;
        star.Layer = c.layer;
        star.X = c.x;
        star.Y = 33;
        ResetRandomInt(1234);
        star.Advance(c.speed, W, 80);
        ResetRandomInt(1234);
        const std::int32_t newRow = RandomInt(80);
        SCOPED_TRACE(testing::Message() << "layer " << int(c.layer) << " x " << c.x << " speed " << c.speed);
        EXPECT_EQ(star.X, c.wantX);
        EXPECT_EQ(star.Y, c.wraps ? newRow : 33);
        EXPECT_EQ(star.Layer, c.layer);
    }
}

TEST(TStarField, RenderPlotsEachStarInIndexOrderWithItsLayerAlpha) {
    platform::Canvas canvas;
    ResetRandomInt();
    TStarField field(canvas, 7, 713, 609);
    field.Layer1Alpha = 128;
    field.Layer2Alpha = 192;
    field.Layer3Alpha = 0;    // still plotted, just invisible
    field.Star(6).Layer = 9;  // any other layer takes the third alpha

    field.Render();
    const platform::SpriteBatch& batch = canvas.Batch();
    ASSERT_EQ(batch.vertices.size(), 7u);
    for (const platform::DrawCall& call : batch.calls) {
        EXPECT_EQ(call.kind, platform::PrimitiveKind::Points);
        EXPECT_EQ(call.effect, EffectBlend);
    }
    const Colour want[] = {0x80FFFFFF, 0xC0FFFFFF, 0x00FFFFFF, 0x80FFFFFF, 0xC0FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    for (std::int32_t i = 0; i < 7; ++i) {
        const platform::BatchVertex& v = batch.vertices[static_cast<std::size_t>(i)];
        EXPECT_EQ(v.x, static_cast<float>(field.Star(i).X)) << "star " << i;
        EXPECT_EQ(v.y, static_cast<float>(field.Star(i).Y)) << "star " << i;
        EXPECT_EQ(v.colour, want[i]) << "star " << i;
    }

    // Moving and drawing again plots the moved stars, one point per star per frame.
    canvas.ClearBatch();
    const std::int32_t x0 = field.Star(0).X, x2 = field.Star(2).X;
    field.Move(1);
    field.Render();
    ASSERT_EQ(canvas.Batch().vertices.size(), 7u);
    EXPECT_EQ(canvas.Batch().vertices[0].x, static_cast<float>(x0 + 1));
    EXPECT_EQ(canvas.Batch().vertices[2].x, static_cast<float>(x2 + 4));
}

}  // namespace

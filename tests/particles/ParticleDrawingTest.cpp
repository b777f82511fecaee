// TXParticleSystem's Render into the canvas batch: one quad per particle turned
// about its centre, the alpha multiplier, points without an image, culling at the
// clip rectangle's exact edge, offsets, the pattern of each particle's frame,
// backward rendering and the effect left in force.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/ColourMath.hpp"
#include "platform/graphics/Image.hpp"

using platform::PrimitiveKind;

namespace {

// Draws particles placed by hand: the system sits at (0, 0) with one emitter (0, 0),
// so Spawn(x, y) puts a particle at exactly (x, y).
class Drawing : public ::testing::Test {
protected:
    Drawing()
        : image_("particles.image", IntSize{64, 32}, IntSize{32, 16}, std::vector<std::uint8_t>(64 * 32 * 4), false) {
        settings_.LifeMin = settings_.LifeMax = 1.0f;
        settings_.Middle = 0.5f;
        settings_.ClipRect = {0, 0, 800, 600};
        settings_.DrawFx = EffectAdd;
        settings_.ScaleStart = settings_.ScaleMid = settings_.ScaleEnd = Point2{1, 1};
        system_.Canvas = &canvas_;
        system_.SetSettings(settings_);
    }

    // Takes settings_ (which drops the texture) and then the texture when asked for.
    void Apply(bool texture) {
        system_.SetSettings(settings_);
        if (texture) system_.SetTexture(&image_);
    }

    void Place(float x, float y, Colour colour = 0xFF000000u, Point2 scale = {1, 1}, float angle = 0.0f,
               float frame = 0.0f) {
        const std::optional<TXParticle> born = system_.Spawn(0, 0);
        ASSERT_TRUE(born);
        TXParticle p = *born;
        p.Position = {x, y};
        p.Scale = scale;
        p.PackedColor = colour;
        p.Angle = angle;
        p.Frame = frame;
        system_.SetParticle(system_.Count() - 1, p);
    }

    const platform::SpriteBatch& Batch() const { return canvas_.Batch(); }

    platform::Image image_;
    platform::Canvas canvas_;
    TXParticleSettings settings_;
    TXParticleSystem system_{16};
};

TEST_F(Drawing, NothingToDrawMeansNoCanvasCall) {
    system_.SetTexture(&image_);
    system_.Render(0, 0);
    EXPECT_TRUE(Batch().calls.empty());
    EXPECT_TRUE(Batch().vertices.empty());

    // Without a canvas nothing is drawn, even with particles.
    Place(10, 10);
    system_.Canvas = nullptr;
    system_.Render(0, 0);
    EXPECT_TRUE(Batch().vertices.empty());
}

TEST_F(Drawing, QuadOfAPatternTurnedAboutItsCentre) {
    system_.SetTexture(&image_);
    Place(100, 100, 0xFF123456u, {1, 1}, 0.0f);
    Place(100, 100, 0xFF123456u, {1, 1}, std::numbers::pi_v<float> / 2);
    system_.Render(0, 0);
    ASSERT_EQ(Batch().calls.size(), 1u);
    const platform::DrawCall& call = Batch().calls[0];
    EXPECT_EQ(call.kind, PrimitiveKind::Quads);
    EXPECT_EQ(call.image, &image_);
    EXPECT_EQ(call.effect, EffectAdd);
    ASSERT_EQ(call.vertexCount, 8u);

    // A 32 × 16 pattern at (100, 100): corners at angle 0, then at π/2.
    const Point2 expected[8] = {{84, 92}, {116, 92}, {116, 108}, {84, 108}, {108, 84}, {108, 116}, {92, 116}, {92, 84}};
    for (int i = 0; i < 8; ++i) {
        const platform::BatchVertex& v = Batch().vertices[static_cast<std::size_t>(i)];
        EXPECT_NEAR(v.x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(v.y, expected[i].y, 1e-4) << i;
        EXPECT_EQ(v.colour, 0xFF123456u) << i;
    }
}

// Particles are turned four at a time; each must get its own quad, whatever its
// place in the group, in a partly filled last group, drawn forward or backward.
TEST_F(Drawing, EveryParticleGetsItsOwnTurnedQuad) {
    struct Placed {
        Point2 at;
        Point2 scale;
        float angle;
    };
    const std::vector<Placed> placed = {
        {{100, 100}, {1, 1}, 0.3f},    {{200, 120}, {2, 1}, -1.2f}, {{300, 140}, {1, 0.5f}, 2.0f},
        {{400, 160}, {0.5f, 2}, 4.0f}, {{500, 180}, {1, 1}, -3.0f}, {{600, 200}, {1.5f, 1.5f}, 0.0f},
    };
    for (const bool backward : {false, true}) {
        settings_.BackwardRender = backward;
        TXParticleSystem system(8);
        system.Canvas = &canvas_;
        system.SetSettings(settings_);
        system.SetTexture(&image_);
        for (const Placed& p : placed) {
            TXParticle particle = system.Spawn(0, 0).value();
            particle.Position = p.at;
            particle.Scale = p.scale;
            particle.Angle = p.angle;
            particle.PackedColor = 0xFFFFFFFFu;
            system.SetParticle(system.Count() - 1, particle);
        }
        canvas_.ClearBatch();
        system.Render(0, 0);
        ASSERT_EQ(Batch().vertices.size(), 4 * placed.size());
        for (std::size_t n = 0; n < placed.size(); ++n) {
            const Placed& p = placed[backward ? placed.size() - 1 - n : n];
            const Point2 size{32 * p.scale.x, 16 * p.scale.y};
            const Quad want = platform::RotatedQuad(p.at, size, {size.x / 2, size.y / 2}, 1.0f, p.angle);
            for (std::size_t c = 0; c < 4; ++c) {
                const platform::BatchVertex& v = Batch().vertices[4 * n + c];
                EXPECT_EQ(v.x, want.corner[c].x) << "particle at x " << p.at.x << " corner " << c;
                EXPECT_EQ(v.y, want.corner[c].y) << "particle at x " << p.at.x << " corner " << c;
            }
        }
    }
}

TEST_F(Drawing, AlphaMultiplier) {
    const struct {
        std::int32_t alpha;
        Colour expected;
    } cases[] = {{255, 0xFF123456u}, {128, 0x80123456u}, {0, 0x00123456u}};
    system_.SetTexture(&image_);
    Place(100, 100, 0xFF123456u);
    for (const auto& c : cases) {
        canvas_.ClearBatch();
        system_.SetAlpha(c.alpha);
        system_.Render(0, 0);
        ASSERT_EQ(Batch().vertices.size(), 4u) << c.alpha;  // still drawn at alpha 0
        for (const auto& v : Batch().vertices) EXPECT_EQ(v.colour, c.expected) << c.alpha;
    }
}

TEST_F(Drawing, PointsWithoutAnImage) {
    // Scale (2, 2) is a 2 × 2 box for culling, drawn as one point.
    Place(0.0f, 50.0f, 0xFFFFFFFFu, {2, 2});   // box reaches x = 1: drawn
    Place(-1.5f, 50.0f, 0xFFFFFFFFu, {2, 2});  // box ends at −0.5: culled
    system_.Render(0, 0);
    ASSERT_EQ(Batch().calls.size(), 1u);
    EXPECT_EQ(Batch().calls[0].kind, PrimitiveKind::Points);
    ASSERT_EQ(Batch().vertices.size(), 1u);
    EXPECT_EQ(Batch().vertices[0].x, 0.0f);
    EXPECT_EQ(Batch().vertices[0].y, 50.0f);
}

TEST_F(Drawing, CullingAtTheExactEdge) {
    // A 32 × 16 box: half-width 16, half-height 8. Clip rectangle 100, 100, 300, 200.
    settings_.ClipRect = {100, 100, 300, 200};
    const struct {
        const char* name;
        Point2 at;
        bool drawn;
    } cases[] = {
        {"right edge touches left", {84, 150}, true},
        {"half a pixel left of it", {83.5f, 150}, false},
        {"left edge touches right", {316, 150}, true},
        {"half a pixel right of it", {316.5f, 150}, false},
        {"bottom edge touches top", {200, 92}, true},
        {"above it", {200, 91.5f}, false},
        {"top edge touches bottom", {200, 208}, true},
        {"below it", {200, 208.5f}, false},
        {"inside", {200, 150}, true},
    };
    for (const auto& c : cases) {
        TXParticleSystem system(1);
        system.Canvas = &canvas_;
        system.SetSettings(settings_);
        system.SetTexture(&image_);
        TXParticle p = system.Spawn(0, 0).value();
        p.Position = c.at;
        system.SetParticle(0, p);
        canvas_.ClearBatch();
        system.Render(0, 0);
        EXPECT_EQ(Batch().vertices.size(), c.drawn ? 4u : 0u) << c.name;
    }
}

TEST_F(Drawing, OffsetsShiftParticlesBeforeClipping) {
    settings_.ClipRect = {0, 0, 100, 100};
    Apply(true);
    Place(50, 50);
    Place(110, 50);  // outside, until shifted
    system_.Render(-30, 0);
    ASSERT_EQ(Batch().vertices.size(), 8u);
    EXPECT_EQ(Batch().vertices[0].x, 50.0f - 30.0f - 16.0f);
    EXPECT_EQ(Batch().vertices[4].x, 110.0f - 30.0f - 16.0f);

    canvas_.ClearBatch();
    system_.Render(10, 0);  // the first now at 60, the second at 120: culled
    ASSERT_EQ(Batch().vertices.size(), 4u);
    EXPECT_EQ(Batch().vertices[0].x, 60.0f - 16.0f);
}

TEST_F(Drawing, FrameSelectsThePatternTruncated) {
    // The image has four 32 × 16 patterns, two to a row.
    const struct {
        float frame;
        std::int32_t pattern;
    } cases[] = {{0.0f, 0}, {2.9f, 2}, {3.0f, 3}, {-0.5f, 0}, {1.999f, 1}};
    system_.SetTexture(&image_);
    for (const auto& c : cases) {
        system_.Stop(true);
        Place(100, 100, 0xFF000000u, {1, 1}, 0.0f, c.frame);
        canvas_.ClearBatch();
        system_.Render(0, 0);
        platform::TexRect rect;
        ASSERT_TRUE(image_.PatternRect(c.pattern, rect));
        ASSERT_EQ(Batch().vertices.size(), 4u);
        EXPECT_EQ(Batch().vertices[0].u, rect.u0) << c.frame;
        EXPECT_EQ(Batch().vertices[0].v, rect.v0) << c.frame;
        EXPECT_EQ(Batch().vertices[2].u, rect.u1) << c.frame;
        EXPECT_EQ(Batch().vertices[2].v, rect.v1) << c.frame;
    }
    // A pattern beyond the image selects no texture; the quad is still drawn.
    system_.Stop(true);
    Place(100, 100, 0xFF000000u, {1, 1}, 0.0f, 40.0f);
    canvas_.ClearBatch();
    system_.Render(0, 0);
    ASSERT_EQ(Batch().calls.size(), 1u);
    EXPECT_EQ(Batch().calls[0].image, nullptr);
}

TEST_F(Drawing, BackwardRenderPutsTheOldestOnTop) {
    system_.SetTexture(&image_);
    Place(100, 100, 0xFF000001u);
    Place(100, 100, 0xFF000002u);
    Place(100, 100, 0xFF000003u);
    for (bool backward : {false, true}) {
        settings_.BackwardRender = backward;
        Apply(true);
        canvas_.ClearBatch();
        system_.Render(0, 0);
        ASSERT_EQ(Batch().vertices.size(), 12u);
        const std::vector<Colour> order = backward ? std::vector<Colour>{3, 2, 1} : std::vector<Colour>{1, 2, 3};
        for (std::size_t q = 0; q < 3; ++q) {
            EXPECT_EQ(Batch().vertices[q * 4].colour, 0xFF000000u | order[q]) << "backward " << backward;
        }
    }
}

TEST_F(Drawing, EffectNoneKeepsTheCanvasBlending) {
    settings_.DrawFx = EffectNone;
    Apply(true);
    Place(100, 100);
    canvas_.UseImagePattern(&image_, 0);
    canvas_.DrawTexturedQuad(Quad{}, Colour4::Uniform(0), EffectMultiply);
    canvas_.ClearBatch();
    system_.Render(0, 0);
    ASSERT_EQ(Batch().calls.size(), 1u);
    EXPECT_EQ(Batch().calls[0].effect, EffectMultiply);
}

}  // namespace

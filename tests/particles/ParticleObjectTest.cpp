// TXParticleSystem as an object: its state when made, the emitter list and
// emitters from a bitmap, moves and the trail they leave, Stop, SetCapacity keeping
// the live particles, the clip rectangle completed from the device, the texture's
// name, and AngleTo.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "particles/XParticles.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"

namespace {

TXParticleSettings Emitting(float lifetime = 10.0f) {
    TXParticleSettings s;
    s.Lifetime = lifetime;
    s.LifeMin = s.LifeMax = 1.0f;
    s.Middle = 0.5f;
    return s;
}

TEST(ParticleObject, StartsWithTheDocumentedState) {
    TXParticleSystem system(5000);
    EXPECT_EQ(system.Capacity(), 5000);
    EXPECT_EQ(system.Count(), 0);
    EXPECT_EQ(system.EmissionClock, -1.0f);
    EXPECT_EQ(system.EmissionRemainder, 0.0f);
    EXPECT_EQ(system.Alpha, 255);
    EXPECT_EQ(system.ThreadIndex, 0);
    EXPECT_EQ(system.Position, (Point2{0, 0}));
    EXPECT_EQ(system.PreviousPosition, (Point2{0, 0}));
    EXPECT_EQ(system.Device, nullptr);
    EXPECT_EQ(system.Canvas, nullptr);
    EXPECT_EQ(system.Images, nullptr);
    EXPECT_EQ(system.Image, nullptr);
    ASSERT_EQ(system.EmitterCount(), 1);
    EXPECT_EQ(system.Emitters()[0], (IntPoint{0, 0}));

    const TXParticleSettings& s = system.Settings();
    EXPECT_EQ(s.Middle, 0.5f);
    for (Point2 scale : {s.ScaleStart, s.ScaleMid, s.ScaleEnd}) EXPECT_EQ(scale, (Point2{1, 1}));
    EXPECT_EQ(s.Rate, 0);
    EXPECT_EQ(s.Lifetime, 0.0f);
    EXPECT_EQ(s.DrawFx, EffectNone);
    EXPECT_EQ(s.ClipRect, TXClipRect{});

    // No lifetime: Start does not begin emitting.
    system.Start();
    EXPECT_EQ(system.EmissionClock, -1.0f);

    TXParticleSystem none(-3);
    EXPECT_EQ(none.Capacity(), 0);
    EXPECT_FALSE(none.Spawn(0, 0));
}

TEST(ParticleObject, EmitterList) {
    TXParticleSystem system(10);
    EXPECT_EQ(system.AddEmitter({5, 6}), 1);
    EXPECT_EQ(system.AddEmitter({7, 8}), 2);
    system.AddEmitters({{1, 1}, {2, 2}});
    EXPECT_EQ(system.EmitterCount(), 5);
    EXPECT_EQ(system.Emitters()[4], (IntPoint{2, 2}));

    system.ClearEmitters();
    system.AddEmitters({{3, 5}, {3, 3}, {-3, -5}, {0, 1}});
    system.ScaleEmitters({1.0f, 1.5f});  // 7.5 → 8, 4.5 → 4, −7.5 → −8, 1.5 → 2
    const TEmitters expected = {{3, 8}, {3, 4}, {-3, -8}, {0, 2}};
    EXPECT_EQ(system.Emitters(), expected);

    // An empty list: Start changes nothing, Spawn gives none.
    system.ClearEmitters();
    system.SetSettings(Emitting());
    system.Start();
    EXPECT_EQ(system.EmissionClock, -1.0f);
    EXPECT_FALSE(system.Spawn(0, 0));
}

TEST(ParticleObject, EmittersFromBitmapRunColumnByColumn) {
    TXParticleSystem system(10);
    system.AddEmitter({9, 9});

    system.EmittersFromBitmap(nullptr, 0);  // no bitmap: nothing changes
    EXPECT_EQ(system.EmitterCount(), 2);

    // Pixels (0, 1) and (1, 0) are black. Rows top to bottom: (0,0) (1,0), (0,1) (1,1).
    const platform::Bitmap bitmap(IntSize{2, 2}, {0xFFFFFFu, 0x000000u, 0x000000u, 0x00FF00u});
    system.EmittersFromBitmap(&bitmap, 0);
    EXPECT_EQ(system.Emitters(), (TEmitters{{0, 1}, {1, 0}}));

    system.EmittersFromBitmap(&bitmap, 0x00FF00);
    EXPECT_EQ(system.Emitters(), (TEmitters{{1, 1}}));

    // No pixel of the colour leaves the list empty; a negative colour never matches.
    system.EmittersFromBitmap(&bitmap, 0x123456);
    EXPECT_EQ(system.EmitterCount(), 0);
    system.EmittersFromBitmap(&bitmap, -1);
    EXPECT_EQ(system.EmitterCount(), 0);
}

TEST(ParticleObject, MovesKeepThePreviousPositionForTrails) {
    enum class Call { MoveTo, MoveToMovingParticles, StartAt };
    const struct {
        const char* name;
        bool emitting;
        Call call;
        Point2 position;
        Point2 previous;
        Point2 particle;
    } cases[] = {
        // The system starts at (10, 10) with one particle at (50, 50); it goes to (30, 40).
        {"MoveTo while not emitting", false, Call::MoveTo, {30, 40}, {30, 40}, {50, 50}},
        {"MoveTo while emitting", true, Call::MoveTo, {30, 40}, {10, 10}, {50, 50}},
        {"MoveTo moving the particles", true, Call::MoveToMovingParticles, {30, 40}, {30, 40}, {70, 80}},
        {"StartAt while emitting", true, Call::StartAt, {30, 40}, {30, 40}, {50, 50}},
    };
    for (const auto& c : cases) {
        TXParticleSystem system(4);
        system.SetSettings(Emitting());
        system.MoveTo({10, 10}, false);
        system.PreviousPosition = {10, 10};
        const std::optional<TXParticle> p = system.Spawn(40, 40);
        ASSERT_TRUE(p);
        if (c.emitting) system.Start();
        ASSERT_EQ(system.EmissionClock >= 0.0f, c.emitting) << c.name;

        if (c.call == Call::MoveTo) system.MoveTo({30, 40}, false);
        if (c.call == Call::MoveToMovingParticles) system.MoveTo({30, 40}, true);
        if (c.call == Call::StartAt) system.StartAt({30, 40});
        EXPECT_EQ(system.Position, c.position) << c.name;
        EXPECT_EQ(system.PreviousPosition, c.previous) << c.name;
        EXPECT_EQ(system.Particle(0).Position, c.particle) << c.name;
    }

    // A second move between two updates restarts the trail at the position before it.
    TXParticleSystem system(4);
    system.SetSettings(Emitting());
    system.Start();
    system.MoveBy({5, 0}, false);
    system.MoveBy({5, 0}, false);
    EXPECT_EQ(system.PreviousPosition, (Point2{5, 0}));
    EXPECT_EQ(system.Position, (Point2{10, 0}));
    // StartAt restarts the clock.
    system.Update(0.5f);
    system.StartAt({0, 0});
    EXPECT_EQ(system.EmissionClock, 0.0f);
}

TEST(ParticleObject, StopKeepsOrDropsTheParticles) {
    TXParticleSystem system(4);
    system.SetSettings(Emitting());
    system.Start();
    ASSERT_TRUE(system.Spawn(0, 0));
    ASSERT_TRUE(system.Spawn(0, 0));

    system.Stop(false);
    EXPECT_EQ(system.EmissionClock, -1.0f);
    EXPECT_EQ(system.Count(), 2);
    system.Update(0.25f);  // the particles go on living
    EXPECT_EQ(system.Count(), 2);
    EXPECT_EQ(system.Particle(0).Age, 0.25f);

    system.Stop(true);
    EXPECT_EQ(system.Count(), 0);
}

// A record whose every field, the packed colour included, tells its slot and field
// apart from every other.
TXParticle Tagged(std::int32_t slot) {
    std::array<std::uint32_t, 29> words{};  // 28 float fields, then the packed colour
    static_assert(sizeof(TXParticle) == sizeof words);
    for (int f = 0; f < 28; ++f) words[f] = std::bit_cast<std::uint32_t>(static_cast<float>(slot * 100 + f) + 0.5f);
    words[28] = 0xA0000000u + static_cast<std::uint32_t>(slot);
    return std::bit_cast<TXParticle>(words);
}

// The pool keeps every field in a column of its own, padded to blocks of four, so a
// new size moves each column; the live particles must come through whole.
TEST(ParticleObject, SetCapacityKeepsTheLiveParticles) {
    const struct {
        const char* name;
        std::int32_t from, count, to, countAfter;
    } cases[] = {
        {"grows within the same padding", 5, 5, 7, 5},
        {"grows by a block", 4, 4, 5, 4},
        {"grows by several blocks, partly full", 9, 6, 30, 6},
        {"shrinks past the live particles", 9, 7, 3, 3},
        {"shrinks within the same padding", 8, 8, 6, 6},
        {"shrinks above the live particles", 12, 2, 5, 2},
        {"to nothing", 6, 6, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXParticleSystem system(c.from);
        system.SetSettings(Emitting());
        for (std::int32_t i = 0; i < c.count; ++i) {
            ASSERT_TRUE(system.Spawn(0, 0));
            system.SetParticle(i, Tagged(i));
        }
        system.SetCapacity(c.to);
        EXPECT_EQ(system.Capacity(), c.to);
        ASSERT_EQ(system.Count(), c.countAfter);
        for (std::int32_t i = 0; i < c.countAfter; ++i) {
            const TXParticle got = system.Particle(i);
            const TXParticle expected = Tagged(i);
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "slot " << i;
        }
        // Slots past the live particles read as all zero until a particle is born there.
        const std::array<unsigned char, sizeof(TXParticle)> zero{};
        for (std::int32_t i = c.countAfter; i < c.to; ++i) {
            const TXParticle got = system.Particle(i);
            EXPECT_EQ(std::memcmp(&got, zero.data(), sizeof got), 0) << "free slot " << i;
        }
        // New slots are free; the pool fills up to its new size and no further.
        for (std::int32_t i = c.countAfter; i < c.to; ++i) EXPECT_TRUE(system.Spawn(0, 0)) << "slot " << i;
        EXPECT_FALSE(system.Spawn(0, 0));
    }
}

TEST(ParticleObject, ClipRectIsCompletedFromTheDevice) {
    platform::Device device;
    device.SetSize(800, 600);
    const struct {
        TXClipRect given;
        TXClipRect expected;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 800, 600}},
        {{10, 20, 5, 15}, {10, 20, 800, 600}},     // left ≥ right and top ≥ bottom
        {{0, 0, 100, 0}, {0, 0, 100, 600}},        // only the height is empty
        {{-5, -5, 100, 200}, {-5, -5, 100, 200}},  // a proper rectangle is not touched
    };
    for (const auto& c : cases) {
        TXParticleSystem system(1);
        TXParticleSettings s;
        s.ClipRect = c.given;
        system.SetSettings(s);  // no device yet: nothing is completed
        EXPECT_EQ(system.GetClipRect(), c.given);
        system.Device = &device;
        system.Start();
        EXPECT_EQ(system.GetClipRect(), c.expected);
    }

    // Start with no emitter leaves the rectangle alone.
    TXParticleSystem system(1);
    system.Device = &device;
    system.ClearEmitters();
    system.Start();
    EXPECT_EQ(system.GetClipRect(), TXClipRect{});
}

TEST(ParticleObject, TextureKeepsItsNameWhenCleared) {
    const platform::Image image("Particles.image", IntSize{4, 4}, IntSize{}, std::vector<std::uint8_t>(64), false);
    TXParticleSystem system(1);
    system.SetTexture(&image);
    EXPECT_EQ(system.Image, &image);
    EXPECT_EQ(system.Settings().Image, &image);
    EXPECT_EQ(system.Settings().ImageName, "Particles.image");
    system.SetTexture(nullptr);
    EXPECT_EQ(system.Image, nullptr);
    EXPECT_EQ(system.Settings().Image, nullptr);
    EXPECT_EQ(system.Settings().ImageName, "Particles.image");

    // SetSettings takes the record's image.
    TXParticleSettings s;
    s.Image = &image;
    EXPECT_TRUE(system.SetSettings(s));
    EXPECT_EQ(system.Image, &image);
}

TEST(ParticleObject, AngleToTurnsTowardAPoint) {
    TXParticleSystem system(1);
    system.Position = {10, 10};
    EXPECT_FLOAT_EQ(static_cast<float>(system.AngleTo(10, 20)), std::atan2(10.0f, 0.0f));
    EXPECT_FLOAT_EQ(system.Angle, std::atan2(10.0f, 0.0f));
    EXPECT_EQ(system.AngleTo(0, 10), static_cast<double>(std::atan2(0.0f, -10.0f)));
}

}  // namespace

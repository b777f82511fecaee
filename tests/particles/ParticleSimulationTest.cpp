// TXParticleSystem's Update and Spawn: the float generator (against the x87 unit on
// every fraction), emission with its carried remainder and its end, a full pool,
// the middle switch and the dropping of the dead, the four-at-a-time pool against
// the plain pass over records, directions and threads, and the order of random
// draws.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/support/Files.hpp"
#include "tests/support/Xml.hpp"
#include "particles/XParticles.hpp"
#include "platform/core/Random.hpp"
#include "tests/support/X87Reference.hpp"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The float generator's seed after n more steps, from its rule.
std::uint32_t FloatSeedAfter(std::uint32_t seed, int n) {
    for (int i = 0; i < n; ++i) seed = seed * 214013u + 2531011u;
    return seed;
}

// A system whose particles live long, born at rest with scale 1 and opaque white.
TXParticleSettings Quiet() {
    TXParticleSettings s;
    s.Lifetime = 1000.0f;
    s.LifeMin = s.LifeMax = 100.0f;
    s.Middle = 0.5f;
    s.ScaleStart = s.ScaleMid = s.ScaleEnd = Point2{1, 1};
    s.ColorStart = s.ColorMid = s.ColorEnd = 0xFFFFFFFFu;
    return s;
}

class Simulation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRandomFloat();
        ResetRandomInt();
    }
};

// All 65536 fractions the generator can draw, over bounds of many kinds, against
// the same sum in the x87 unit: a tenth of a bound apart, far apart, of both signs,
// subnormal, near the float range's top and equal. Both the generator and the
// integer arithmetic that stands in for the unit elsewhere.
TEST_F(Simulation, RandomFloatAgreesWithTheX87UnitOnEveryFraction) {
    SKIP_WITHOUT_X87();
    const float bounds[][2] = {
        {0, 1},
        {1, 3},
        {-2, 5},
        {0.1f, 0.2f},
        {-1e-3f, 7e4f},
        {100, 100},
        {-3e38f, 3e38f},
        {1e-44f, 3e-42f},
        {0, 360},
        {0.35f, 1.7f},
        {-0.5f, 16777217.0f},
        {-1e30f, 1e-30f},
        {2.5f, 2.5000002f},
        {0, 6.2831855f},
    };
    for (const auto& b : bounds) {
        int failures = 0;
        for (std::uint32_t high = 0; high < 65536 && failures < 5; ++high) {
            // A seed whose next step has these 16 high bits; the low ones do not count.
            const std::uint32_t seed = ((high << 16) - 2531011u) * 0xB9B33155u;  // 214013^-1 mod 2^32
            ResetRandomFloat(seed);
            const float got = RandomFloat(b[0], b[1]);
            ASSERT_EQ(RandomFloatSeed() >> 16, high);
            const long double r = static_cast<long double>(high) / 65535.0L;
            const float want = static_cast<float>(static_cast<long double>(b[0]) +
                                                  (static_cast<long double>(b[1]) - b[0]) * r);
            const float integers = ExtendedInterpolation(b[0], b[1], high);
            if (got != want || integers != want) ++failures;
            EXPECT_EQ(got, want) << b[0] << " .. " << b[1] << ", fraction " << high << "/65535";
            EXPECT_EQ(integers, want) << b[0] << " .. " << b[1] << ", fraction " << high << "/65535";
        }
    }
}

TEST_F(Simulation, RandomFloatFollowsItsGenerator) {
    // From seed 0 the first seed is 2531011, and 2531011 >> 16 = 38.
    EXPECT_EQ(RandomFloat(0, 1), static_cast<float>(38.0L / 65535.0L));
    EXPECT_EQ(RandomFloatSeed(), 2531011u);

    // Bounds in either order agree.
    for (std::uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        ResetRandomFloat(seed);
        const float forward = RandomFloat(1, 3);
        ResetRandomFloat(seed);
        EXPECT_EQ(RandomFloat(3, 1), forward) << seed;
        EXPECT_GE(forward, 1.0f);
        EXPECT_LE(forward, 3.0f);
    }
    // Both bounds can come out: seeds whose next value has high half 0 and 65535.
    ResetRandomFloat(420660460u);
    EXPECT_EQ(RandomFloat(-2, 5), -2.0f);
    ResetRandomFloat(1880880705u);
    EXPECT_EQ(RandomFloat(-2, 5), 5.0f);
    EXPECT_EQ(RandomFloat(4, 4), 4.0f);
}

TEST_F(Simulation, EmissionCarriesTheRemainder) {
    const struct {
        std::int32_t rate;
        std::vector<int> births;
    } cases[] = {
        {6, {2, 1, 2, 1, 2, 1}},  // a = 1.5 → 2 (remainder −0.5), then a = 1.0 → 1
        {2, {0, 1, 0, 1, 0, 1}},  // a = 0.5 → 0 (halves to even), then a = 1.0 → 1
        {0, {0, 0, 0, 0, 0, 0}},
        {-8, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TXParticleSystem system(100);
        TXParticleSettings s = Quiet();
        s.Rate = c.rate;
        system.SetSettings(s);
        system.Start();
        for (std::size_t i = 0; i < c.births.size(); ++i) {
            const int before = system.Count();
            system.Update(0.25f);
            EXPECT_EQ(system.Count() - before, c.births[i]) << "rate " << c.rate << " update " << i;
        }
    }
}

TEST_F(Simulation, EmissionEndsWithTheLifetime) {
    TXParticleSystem system(100);
    TXParticleSettings s = Quiet();
    s.Rate = 4;
    s.Lifetime = 0.5f;
    system.SetSettings(s);
    system.Start();
    system.Update(0.25f);  // clock 0.25: emits 1
    EXPECT_EQ(system.Count(), 1);
    system.Update(0.25f);  // clock 0.5 reaches the lifetime: stops before emitting
    EXPECT_EQ(system.EmissionClock, -1.0f);
    EXPECT_EQ(system.Count(), 1);
}

TEST_F(Simulation, HugeRatesStopAtAFullPool) {
    TXParticleSystem system(500);
    TXParticleSettings s = Quiet();
    s.Rate = INT_MAX;
    system.SetSettings(s);
    system.Start();
    system.Update(100.0f);
    EXPECT_EQ(system.Count(), 500);

    // With no emitter every birth fails at once; the loop must not run through the rate.
    TXParticleSystem empty(500);
    empty.SetSettings(s);
    empty.Start();
    empty.ClearEmitters();
    empty.Update(100.0f);
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(Simulation, MiddleSwitchAndDrop) {
    // Life 1, middle 0.5, steps of 0.25: second phase from the third update, dropped in the fifth.
    TXParticleSystem system(4);
    TXParticleSettings s = Quiet();
    s.LifeMin = s.LifeMax = 1.0f;
    s.ScaleMid = {3, 3};
    s.ScaleEnd = {0, 0};
    s.ColorStart = 0xFF000000u;
    s.ColorMid = 0xFF800000u;  // red 0 → 128 in 0.5 s: 256 per second
    s.ColorEnd = 0xFF000000u;
    system.SetSettings(s);
    ASSERT_TRUE(system.Spawn(0, 0));
    EXPECT_EQ(system.Particle(0).MiddleTime, 0.5f);
    EXPECT_EQ(system.Particle(0).ScaleRate, (Point2{4, 4}));

    const struct {
        float scale;
        float scaleRate;
        float red;
    } afterUpdate[] = {
        {2, 4, 64},
        {3, 4, 128},
        // The scale overshoots to 4 before the switch; the colour switches first, then moves:
        // (0 − 128) / 0.5 = −256 per second.
        {4, -8, 64},
        {2, -8, 0},
    };
    for (int i = 0; i < 4; ++i) {
        system.Update(0.25f);
        ASSERT_EQ(system.Count(), 1) << "update " << i + 1;
        const TXParticle& p = system.Particle(0);
        EXPECT_EQ(p.Scale.x, afterUpdate[i].scale) << "update " << i + 1;
        EXPECT_EQ(p.ScaleRate.x, afterUpdate[i].scaleRate) << "update " << i + 1;
        EXPECT_EQ(p.Color.R, afterUpdate[i].red) << "update " << i + 1;
    }
    system.Update(0.25f);
    EXPECT_EQ(system.Count(), 0);
}

TEST_F(Simulation, UpdateOfZeroOnlyDropsTheDead) {
    TXParticleSystem system(8);
    TXParticleSettings s = Quiet();
    s.Rate = 100;
    system.SetSettings(s);
    system.Start();
    system.Update(0.25f);  // clock 0.25, remainder 0 after 25 births
    system.Stop(true);
    system.Start();
    system.EmissionClock = 0.5f;
    system.EmissionRemainder = 0.25f;
    TXParticle p = system.Spawn(0, 0).value();
    p.Life = 0.0f;
    system.SetParticle(0, p);
    ASSERT_TRUE(system.Spawn(0, 0));
    const float clock = system.EmissionClock;
    const float remainder = system.EmissionRemainder;
    system.Update(0.0f);
    EXPECT_EQ(system.Count(), 1);
    EXPECT_EQ(system.Particle(0).Age, 0.0f);
    EXPECT_EQ(system.EmissionClock, clock);
    EXPECT_EQ(system.EmissionRemainder, remainder);
}

TEST_F(Simulation, CompactionKeepsTheOrderOfTheSurvivors) {
    TXParticleSystem system(8);
    system.SetSettings(Quiet());
    const float lives[] = {1.0f, 0.1f, 1.0f, 0.1f, 0.1f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        TXParticle p = system.Spawn(0, 0).value();
        p.Life = lives[i];
        p.Frame = static_cast<float>(i);  // a tag that does not move
        p.FrameRate = 0.0f;
        system.SetParticle(i, p);
    }
    system.Update(0.25f);  // every particle is advanced once, the short-lived past their life
    EXPECT_EQ(system.Count(), 6);
    system.Update(0.25f);
    ASSERT_EQ(system.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(system.Particle(i).Frame, std::vector<float>({0, 2, 5})[i]);
}

// The pool works on four slots at a time; it must give, bit for bit, what the plain
// pass over records gives: drop a record whose age has reached its life, copy every
// survivor behind a dropped one, advance it. Deaths fall anywhere in the pool, phase
// switches happen in the middle of blocks, counts are not multiples of four, and a
// zero step only compacts.
TEST_F(Simulation, PoolAdvancesAsThePassOverRecordsDoes) {
    TXParticleSettings s;
    s.LifeMin = 0.05f;
    s.LifeMax = 0.6f;
    s.Middle = 0.3f;
    s.Spread = 6.28f;
    s.VelocityMin = 10.0f;
    s.VelocityMax = 90.0f;
    s.GravityMin = -1.0f;
    s.GravityMax = 2.0f;
    s.AccelMin = -3.0f;
    s.AccelMax = 3.0f;
    s.TangAccelMin = -2.0f;
    s.TangAccelMax = 2.0f;
    s.ScaleStart = {1.5f, 1.0f};
    s.ScaleMid = {0.5f, 2.0f};
    s.ScaleEnd = {0.0f, 0.25f};
    s.ScaleRnd = 0.5f;
    s.SpinMin = -4.0f;
    s.SpinMax = 4.0f;
    s.ColorStart = 0xFFFFC040u;
    s.ColorMid = 0x80FF4000u;
    s.ColorEnd = 0x00400000u;
    s.ColorRnd = 0.3f;
    s.AlphaRnd = 0.5f;
    s.Pattern = 0;
    s.FrameEnd = 7;
    TXParticleSystem system(37);
    system.SetSettings(s);
    system.ClearEmitters();
    for (int e = 0; e < 5; ++e) system.AddEmitter({e * 3, -e});
    system.MoveTo({100.0f, 80.0f}, false);

    int dropped = 0;
    for (int tick = 0; tick < 240; ++tick) {
        // A few births most ticks, so that the pool fills, empties and refills.
        for (int i = 0; i < (tick % 5) + (tick % 3 == 0 ? 6 : 0); ++i) system.Spawn(tick % 7, -(tick % 4));
        if (tick % 40 == 20) system.MoveBy({3.0f, -2.0f}, false);
        const float dt = tick % 50 == 49 ? 0.0f : 1.0f / 60.0f;

        std::vector<TXParticle> expected;
        for (std::int32_t i = 0; i < system.Count(); ++i) {
            TXParticle p = system.Particle(i);
            if (p.Age >= p.Life) continue;
            system.UpdateParticle(p, dt);
            expected.push_back(p);
        }
        dropped += system.Count() - static_cast<int>(expected.size());

        system.Update(dt);
        ASSERT_EQ(system.Count(), static_cast<std::int32_t>(expected.size())) << "tick " << tick;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TXParticle got = system.Particle(static_cast<std::int32_t>(i));
            ASSERT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0) << "tick " << tick << " slot " << i;
        }
    }
    EXPECT_GT(dropped, 200);  // deaths happened all along
}

TEST_F(Simulation, BirthsByUpdateAreNotAdvancedButSpawnedOnesAre) {
    TXParticleSystem system(8);
    TXParticleSettings s = Quiet();
    s.Rate = 4;
    system.SetSettings(s);
    system.Start();
    ASSERT_TRUE(system.Spawn(0, 0));
    system.Update(0.25f);
    ASSERT_EQ(system.Count(), 2);
    EXPECT_EQ(system.Particle(0).Age, 0.25f);
    EXPECT_EQ(system.Particle(1).Age, 0.0f);
}

// The direction of a particle's velocity, θ, with θ = 0 down the screen and π/2 to the right.
float Heading(const TXParticle& p) { return std::atan2(p.Velocity.x, p.Velocity.y); }

TEST_F(Simulation, EmissionDirections) {
    const auto headings = [](TXParticleSettings s, int n, Point2 moveBeforeSpawn = {}) {
        TXParticleSystem system(n);
        s.VelocityMin = s.VelocityMax = 10.0f;
        system.SetSettings(s);
        system.Start();
        system.MoveBy(moveBeforeSpawn, false);
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            const std::optional<TXParticle> p = system.Spawn(0, 0);
            if (!p) break;
            out.push_back(Heading(*p));
        }
        return out;
    };
    const float deg = kPi / 180.0f;

    TXParticleSettings indexed = Quiet();
    indexed.Threads = 4;
    indexed.Spread = 90.0f * deg;
    indexed.Indexed = true;
    const std::vector<float> fan = headings(indexed, 5);
    ASSERT_EQ(fan.size(), 5u);
    const float expectedFan[] = {0.0f, 22.5f, 45.0f, 67.5f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(fan[static_cast<std::size_t>(i)], expectedFan[i] * deg, 1e-5) << i;

    TXParticleSettings one = Quiet();
    one.Threads = 1;
    one.Spread = 1.0f;
    one.Direction = 0.5f;
    for (float h : headings(one, 4)) EXPECT_NEAR(h, 0.5f, 1e-6);

    // Random threads: only the fixed directions, and more than one of them.
    TXParticleSettings random = indexed;
    random.Indexed = false;
    std::vector<float> seen;
    for (float h : headings(random, 40)) {
        const float k = h / (22.5f * deg);
        EXPECT_NEAR(k, std::round(k), 1e-4);
        EXPECT_GE(std::round(k), 0.0f);
        EXPECT_LE(std::round(k), 3.0f);
        seen.push_back(std::round(k));
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), seen.front()), 40);

    // A continuous fan centred on the direction.
    TXParticleSettings continuous = Quiet();
    continuous.Spread = 60.0f * deg;
    continuous.Direction = kPi;
    for (float h : headings(continuous, 40)) {
        const float off = std::remainder(h - kPi, 2.0f * kPi);
        EXPECT_LE(std::fabs(off), 30.0f * deg + 1e-5f);
    }

    // Straight down, straight up.
    TXParticleSettings down = Quiet();
    EXPECT_NEAR(headings(down, 1)[0], 0.0f, 1e-6);
    TXParticleSettings up = Quiet();
    up.Direction = 180.0f * deg;
    EXPECT_NEAR(std::fabs(headings(up, 1)[0]), kPi, 1e-5);

    // Relative: a move of +10 in x since the last update adds atan2(0, −10) = π; no move adds nothing.
    TXParticleSettings relative = Quiet();
    relative.Relative = true;
    EXPECT_NEAR(std::fabs(headings(relative, 1, {10, 0})[0]), kPi, 1e-5);
    EXPECT_NEAR(headings(relative, 1)[0], 0.0f, 1e-6);
}

TEST_F(Simulation, SpawnDrawsInAFixedOrder) {
    // Continuous fan: eleven float draws and one integer draw (the emitter).
    // Threads at random: one float draw fewer, one integer draw more. A failed spawn draws nothing.
    const struct {
        const char* name;
        std::int32_t threads;
        bool indexed;
        int floatDraws;
        int intDraws;
    } cases[] = {
        {"continuous", 0, false, 11, 1},
        {"random threads", 3, false, 10, 2},
        {"indexed threads", 3, true, 10, 1},
    };
    for (const auto& c : cases) {
        ResetRandomFloat();
        ResetRandomInt();
        TXParticleSystem system(1);
        TXParticleSettings s = Quiet();
        s.Threads = c.threads;
        s.Indexed = c.indexed;
        system.SetSettings(s);
        ASSERT_TRUE(system.Spawn(0, 0));
        EXPECT_EQ(RandomFloatSeed(), FloatSeedAfter(0, c.floatDraws)) << c.name;
        std::uint32_t intSeed = 0;
        for (int i = 0; i < c.intDraws; ++i) intSeed = intSeed * 134775813u + 1u;
        EXPECT_EQ(RandomIntSeed(), intSeed) << c.name;

        EXPECT_FALSE(system.Spawn(0, 0)) << c.name;  // full
        EXPECT_EQ(RandomFloatSeed(), FloatSeedAfter(0, c.floatDraws)) << c.name;
        EXPECT_EQ(RandomIntSeed(), intSeed) << c.name;
    }
}

TEST_F(Simulation, NoRandomStepsGiveTheStartValues) {
    TXParticleSystem system(2);
    TXParticleSettings s = Quiet();
    s.ScaleStart = {0.5f, 2.0f};
    s.ScaleMid = {3, 3};
    s.ColorStart = 0x80102030u;
    s.ColorMid = 0xFFFFFFFFu;
    s.Pattern = 5;
    s.FrameEnd = -1;
    system.SetSettings(s);
    const std::optional<TXParticle> p = system.Spawn(0, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Scale, (Point2{0.5f, 2.0f}));
    EXPECT_EQ(p->PackedColor, 0x80102030u);
    EXPECT_EQ(RandomFloatSeed(), FloatSeedAfter(0, 11));  // the draws still happened
    for (int i = 0; i < 10; ++i) system.Update(0.25f);
    EXPECT_EQ(system.Particle(0).Frame, 5.0f);  // frameend −1: no animation
}

// Phases of a given life and middle: scale from (start, start) to (3, 3) and back to
// (1, 1), colour from opaque black to opaque red and then transparent black, pattern
// from 0 to 4.
TXParticleSettings PhaseSettings(float life, float middle, float scaleStart) {
    TXParticleSettings s = Quiet();
    s.LifeMin = s.LifeMax = life;
    s.Middle = middle;
    s.ScaleStart = {scaleStart, scaleStart};
    s.ScaleMid = {3, 3};
    s.ScaleEnd = {1, 1};
    s.ColorStart = 0xFF000000u;
    s.ColorMid = 0xFFFF0000u;
    s.ColorEnd = 0x00000000u;
    s.FrameEnd = 4;
    return s;
}

TEST_F(Simulation, ZeroLengthPhasesSwitchAtOnce) {
    const struct {
        const char* name;
        float life;
        float middle;
        Point2 bornScale;
        Point2 bornScaleRate;
        float bornFrame;
        float bornFrameRate;
        Point2 scaleAfterFirstUpdate;
        Point2 rateAfterFirstUpdate;
    } cases[] = {
        // The first phase has no length: born with the middle values; the first update
        // switches to the end values over the whole life (scale 3 → 1 in 2 s: −1 per second).
        {"middle 0", 2.0f, 0.0f, {3, 3}, {0, 0}, 0.0f, 2.0f, {3, 3}, {-1, -1}},
        // The rest has no length; it is never reached while the particle lives.
        {"middle 1", 2.0f, 1.0f, {2, 2}, {0.5f, 0.5f}, 0.0f, 2.0f, {2.125f, 2.125f}, {0.5f, 0.5f}},
        // No life at all: the middle values and the last pattern at birth.
        {"life 0", 0.0f, 0.5f, {3, 3}, {0, 0}, 4.0f, 0.0f, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXParticleSystem system(2);
        system.SetSettings(PhaseSettings(c.life, c.middle, 2.0f));
        const std::optional<TXParticle> p = system.Spawn(0, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Scale, c.bornScale);
        EXPECT_EQ(p->ScaleRate, c.bornScaleRate);
        EXPECT_EQ(p->Frame, c.bornFrame);
        EXPECT_EQ(p->FrameRate, c.bornFrameRate);
        if (c.middle == 0.0f || c.life == 0.0f) {
            EXPECT_EQ(p->PackedColor, 0xFFFF0000u);
            EXPECT_EQ(p->ColorRate, SmoothColour{});
        }
        system.Update(0.25f);
        if (c.life == 0.0f) {
            EXPECT_EQ(system.Count(), 0);  // dropped before it was ever advanced
            continue;
        }
        ASSERT_EQ(system.Count(), 1);
        EXPECT_EQ(system.Particle(0).Scale, c.scaleAfterFirstUpdate);
        EXPECT_EQ(system.Particle(0).ScaleRate, c.rateAfterFirstUpdate);
    }
}

// Only a zero length has no rate; a negative middle or life is divided by like any
// other, so the particle is born with its start values and rates of the opposite sign.
TEST_F(Simulation, NegativePhaseLengthsFollowTheRateFormulas) {
    const struct {
        const char* name;
        float life;
        float middle;
        float bornScaleRate;  // (3 − 1) / (life × middle)
        float bornFrameRate;  // (4 − 0) / life
        float bornRedRate;    // (255 − 0) / (life × middle)
        float dt;
        float scaleAfterStep;
        float scaleRateAfterStep;
        bool liveAfterUpdate;
    } cases[] = {
        // Age minus a step never falls below a negative middle time: no switch.
        {"middle -0.25", 1.0f, -0.25f, -8.0f, 4.0f, -1020.0f, 0.25f, -1.0f, -8.0f, true},
        // A step longer than the middle time is negative switches at once, with the
        // rest 1.25 s: (1 − (1 − 8 × 0.5)) / 1.25.
        {"middle -0.25, a long step", 1.0f, -0.25f, -8.0f, 4.0f, -1020.0f, 0.5f, -3.0f, 3.2f, true},
        // Dropped by the first update; advanced on its own it switches with the
        // negative rest −0.5 s: (1 − (1 − 4 × 1)) / −0.5.
        {"life -1", -1.0f, 0.5f, -4.0f, -4.0f, -510.0f, 1.0f, -3.0f, -8.0f, false},
        // A negative life times a negative middle is a positive middle time.
        {"life -2, middle -0.5", -2.0f, -0.5f, 2.0f, -2.0f, 255.0f, 0.25f, 1.5f, 2.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXParticleSystem system(2);
        system.SetSettings(PhaseSettings(c.life, c.middle, 1.0f));
        std::optional<TXParticle> p = system.Spawn(0, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Scale, (Point2{1, 1}));
        EXPECT_EQ(p->ScaleRate, (Point2{c.bornScaleRate, c.bornScaleRate}));
        EXPECT_EQ(p->Frame, 0.0f);
        EXPECT_EQ(p->FrameRate, c.bornFrameRate);
        EXPECT_EQ(p->PackedColor, 0xFF000000u);
        EXPECT_EQ(p->ColorRate.R, c.bornRedRate);

        system.UpdateParticle(*p, c.dt);
        EXPECT_EQ(p->Scale, (Point2{c.scaleAfterStep, c.scaleAfterStep}));
        EXPECT_EQ(p->ScaleRate, (Point2{c.scaleRateAfterStep, c.scaleRateAfterStep}));

        system.Update(c.dt);
        EXPECT_EQ(system.Count(), c.liveAfterUpdate ? 1 : 0);
    }
}

// The golden sequence: a fixed document, fixed calls, and every field of the first
// particles worked out by hand from the rules (float32 after every operation).
TEST_F(Simulation, GoldenSequence) {
    ResetRandomInt(2000000000u);
    TXParticleSystem system(10);
    ASSERT_TRUE(system.LoadFromFile(testsupport::FixturePath("particles/golden.xml")));
    system.StartAt({100, 200});
    system.Update(0.25f);  // clock 0.25; a = 8 × 0.25 = 2 births, not advanced
    ASSERT_EQ(system.Count(), 2);

    // Float draws per birth, in order: life, t, fan, speed, gravity, accel, tangential,
    // scale step, spin, colour step, alpha step. The high halves of the seeds of the
    // draws that matter: life 38 and 60868, speed 2437 and 20537 (of 65535).
    // The integer draws from seed 2000000000 pick emitter 1, (30, 40), both times.
    struct Expected {
        float life, speed;
    } const births[] = {
        {1.0f + 2.0f * 38.0f / 65535.0f, 50.0f + 100.0f * 2437.0f / 65535.0f},
        {1.0f + 2.0f * 60868.0f / 65535.0f, 50.0f + 100.0f * 20537.0f / 65535.0f},
    };
    const float direction = static_cast<float>(std::numbers::pi_v<long double> / 2);  // 90°
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TXParticle& p = system.Particle(i);
        const float life = births[i].life;
        const float middle = life * 0.5f;
        EXPECT_FLOAT_EQ(p.Life, life);
        EXPECT_FLOAT_EQ(p.MiddleTime, middle);
        EXPECT_EQ(p.Age, 0.0f);
        // Start and previous position are both (100, 200), so t does not matter.
        EXPECT_EQ(p.Position, (Point2{130, 240}));
        EXPECT_EQ(p.Offset, (Point2{-30, -40}));
        EXPECT_FLOAT_EQ(p.Velocity.x, std::sin(direction) * births[i].speed);
        EXPECT_FLOAT_EQ(p.Velocity.y, std::cos(direction) * births[i].speed);  // about −4.4e−8 × speed
        EXPECT_EQ(p.Gravity, 2.0f);
        EXPECT_EQ(p.RadialAccel, 1.0f);
        EXPECT_EQ(p.TangentialAccel, 0.0f);
        EXPECT_EQ(p.Spin, 0.0f);
        EXPECT_EQ(p.Angle, 0.0f);
        EXPECT_EQ(p.Scale, (Point2{1, 1}));
        EXPECT_FLOAT_EQ(p.ScaleRate.x, 2.0f / middle);  // (3 − 1) / middle
        EXPECT_FLOAT_EQ(p.ScaleRate.y, 4.0f / middle);  // (5 − 1) / middle
        EXPECT_EQ(p.Frame, 1.0f);
        EXPECT_FLOAT_EQ(p.FrameRate, 2.0f / life);  // (3 − 1) / life
        EXPECT_EQ(p.Color, (SmoothColour{255, 16, 32, 48}));
        EXPECT_FLOAT_EQ(p.ColorRate.A, -127.0f / middle);  // 0x80 − 0xFF
        EXPECT_FLOAT_EQ(p.ColorRate.R, 16.0f / middle);    // 0x20 − 0x10
        EXPECT_FLOAT_EQ(p.ColorRate.G, 32.0f / middle);
        EXPECT_FLOAT_EQ(p.ColorRate.B, 48.0f / middle);
        EXPECT_EQ(p.PackedColor, 0xFF102030u);
    }

    // Moving while emitting: the next birth lies on the path from (100, 200) to (120, 200),
    // at t = 58674 / 65535, plus (5, −5) and emitter (30, 40).
    system.MoveTo({120, 200}, false);
    const std::optional<TXParticle> third = system.Spawn(5, -5);
    ASSERT_TRUE(third);
    const float x = (5.0f + (100.0f + 20.0f * (58674.0f / 65535.0f))) + 30.0f;
    EXPECT_FLOAT_EQ(third->Position.x, x);
    EXPECT_EQ(third->Position.y, 235.0f);
    EXPECT_FLOAT_EQ(third->Offset.x, 120.0f - x);
    EXPECT_EQ(third->Offset.y, -35.0f);
    EXPECT_FLOAT_EQ(third->Life, 1.0f + 2.0f * 54423.0f / 65535.0f);
    EXPECT_FLOAT_EQ(third->Velocity.x, 50.0f + 100.0f * 34091.0f / 65535.0f);

    // One step of 0.25 for the first particle. Its reference point is now
    // (120, 200) + (−30, −40) = (90, 160), so r = (40, 80), |r| = √8000 and
    // u = (1, 2) / √5. Radial acceleration 1 × 10 × 0.25 adds 2.5 u; gravity adds 5 to y.
    system.Update(0.25f);
    ASSERT_EQ(system.Count(), 5);
    const TXParticle& p = system.Particle(0);
    const float life = births[0].life;
    const float middle = life * 0.5f;
    const float ux = 1.0f / std::sqrt(5.0f);
    const float uy = 2.0f / std::sqrt(5.0f);
    const float vx = births[0].speed + 2.5f * ux;
    const float vy = 2.5f * uy + 5.0f;  // the tiny cos term is lost beside these
    EXPECT_EQ(p.Age, 0.25f);
    EXPECT_FLOAT_EQ(p.Velocity.x, vx);
    EXPECT_FLOAT_EQ(p.Velocity.y, vy);
    EXPECT_FLOAT_EQ(p.Position.x, 130.0f + vx * 0.25f);
    EXPECT_FLOAT_EQ(p.Position.y, 240.0f + vy * 0.25f);
    EXPECT_EQ(p.Offset, (Point2{-30, -40}));
    EXPECT_FLOAT_EQ(p.Scale.x, 1.0f + 0.25f * 2.0f / middle);
    EXPECT_FLOAT_EQ(p.Scale.y, 1.0f + 0.25f * 4.0f / middle);
    EXPECT_FLOAT_EQ(p.Frame, 1.0f + 0.25f * 2.0f / life);
    EXPECT_FLOAT_EQ(p.Color.A, 255.0f - 0.25f * 127.0f / middle);
    EXPECT_FLOAT_EQ(p.Color.R, 16.0f + 0.25f * 16.0f / middle);
    EXPECT_FLOAT_EQ(p.Color.G, 32.0f + 0.25f * 32.0f / middle);
    EXPECT_FLOAT_EQ(p.Color.B, 48.0f + 0.25f * 48.0f / middle);
    // 191.57, 23.99, 47.98, 71.97 rounded.
    EXPECT_EQ(p.PackedColor, 0xC0183048u);
    EXPECT_EQ(p.Angle, 0.0f);
}

}  // namespace

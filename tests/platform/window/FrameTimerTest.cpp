// platform::FrameTimer on a fake clock: periods from rate and cap, ticks measured
// and dropped, stalls cut to 32 ticks, 60 ticks a second at any frame rate, the
// cap's sleeps, disabled passes, the frame count, a clock stepping back, and the
// fixed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/window/FrameTimer.hpp"

namespace {

using platform::FrameTimer;
using platform::kFixedOne;

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;

// A frame timer on a nanosecond fake clock. Sleeps are recorded and, when
// `sleepAdvances` is set, move the clock as a real sleep would.
struct FakeLoop {
    std::uint64_t now = 0;
    bool sleepAdvances = false;
    std::vector<std::uint32_t> sleeps;
    int frames = 0;
    int ticks = 0;
    FrameTimer timer{[this] { return now; }, kNsPerSecond,
                     [this](std::uint32_t ms) {
                         sleeps.push_back(ms);
                         if (sleepAdvances) now += ms * kNsPerMs;
                     }};

    // The show's wiring: the frame event draws a frame, then runs the process call.
    explicit FakeLoop(bool processInFrame = true) {
        timer.SetRate(60.0);
        timer.SetMaxFrameRate(4000);
        timer.SetOnProcess([this] { ++ticks; });
        timer.SetOnTimer([this, processInFrame] {
            ++frames;
            if (processInFrame) timer.Process();
        });
    }
    void Pass(std::uint64_t ns) {
        now += ns;
        timer.Idle();
    }
};

TEST(FrameTimerPeriods, RoundedFromRateAndCapWithFloorsOfOne) {
    struct Case {
        double rate;
        std::uint64_t period;
    } rates[] = {
        {60.0, 17476267},  // 1000 × 2^20 / 60 = 17476266.67
        {1.0, 1048576000},
        {0.5, 1048576000},
        {0.0, 1048576000},
        {-3.0, 1048576000},
        {std::numeric_limits<double>::quiet_NaN(), 1048576000},
        {1000.0, 1048576},
    };
    for (const Case& c : rates) {
        EXPECT_EQ(platform::TickPeriodFor(c.rate), c.period) << "rate " << c.rate;
    }
    struct CapCase {
        std::int32_t cap;
        std::uint64_t period;
    } caps[] = {{4000, 262144}, {60, 17476267}, {1, 1048576000}, {0, 1048576000}, {-7, 1048576000}};
    for (const CapCase& c : caps) {
        EXPECT_EQ(platform::FramePeriodFor(c.cap), c.period) << "cap " << c.cap;
    }

    FakeLoop loop;
    loop.timer.SetRate(0.25);
    loop.timer.SetMaxFrameRate(0);
    EXPECT_EQ(loop.timer.Rate(), 1.0);
    EXPECT_EQ(loop.timer.MaxFrameRate(), 1);
    EXPECT_EQ(loop.timer.TickPeriod(), 1048576000u);
    EXPECT_EQ(loop.timer.MinFramePeriod(), 1048576000u);
}

TEST(FrameTimerPeriods, CounterAndTickConversions) {
    struct Case {
        std::uint64_t counts, frequency, fixedMs;
    } cases[] = {
        {kNsPerMs, kNsPerSecond, kFixedOne},
        {250'000, kNsPerSecond, kFixedOne / 4},
        {1, 1000, kFixedOne},                                           // a millisecond tick count
        {36'000 * kNsPerSecond, kNsPerSecond, 36'000'000 * kFixedOne},  // ten hours, no overflow
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CounterToFixedMs(c.counts, c.frequency), c.fixedMs) << c.counts << " at " << c.frequency;
    }
    const std::uint64_t period = platform::TickPeriodFor(60.0);
    EXPECT_EQ(platform::FixedTicksFor(period, period), kFixedOne);
    EXPECT_EQ(platform::FixedTicksFor(period / 2, period), kFixedOne / 2 - 1);  // rounded down
    EXPECT_EQ(platform::FixedTicksFor(31 * period, period), 31 * kFixedOne);
    EXPECT_EQ(platform::FixedTicksFor(1000 * kFixedOne, period), 32 * kFixedOne);
    EXPECT_EQ(platform::FixedTicksFor(std::numeric_limits<std::uint64_t>::max(), period), 32 * kFixedOne);
}

TEST(FrameTimer, FirstPassAfterEnablingAddsNoTick) {
    FakeLoop loop;
    loop.timer.SetEnabled(true);
    loop.Pass(100 * kNsPerMs);  // six ticks' worth, but nothing has been processed yet
    EXPECT_EQ(loop.frames, 1);
    EXPECT_EQ(loop.ticks, 0);
    EXPECT_EQ(loop.timer.Accumulator(), 0u);

    loop.Pass(20 * kNsPerMs);  // 1.2 ticks
    EXPECT_EQ(loop.frames, 2);
    EXPECT_EQ(loop.ticks, 1);

    // Disabling and enabling again forgets the process call made before.
    loop.timer.SetEnabled(false);
    loop.Pass(kNsPerMs);
    loop.timer.SetEnabled(true);
    const int ticksBefore = loop.ticks;
    loop.Pass(100 * kNsPerMs);
    EXPECT_EQ(loop.ticks, ticksBefore);
}

TEST(FrameTimer, TicksMeasuredWithoutAProcessCallAreDropped) {
    FakeLoop loop(/*processInFrame=*/false);
    loop.timer.SetEnabled(true);
    loop.Pass(kNsPerMs);
    loop.timer.Process();      // marks the call
    loop.Pass(40 * kNsPerMs);  // added: 2.4 ticks
    loop.Pass(40 * kNsPerMs);  // no process call since the last pass: dropped
    loop.timer.Process();
    EXPECT_EQ(loop.ticks, 2);
}

// A stall runs at most 32 ticks; a pause taken on purpose (the page hidden) and
// ended with Resume() runs none of its time. Both keep the fraction.
TEST(FrameTimer, StallRunsAtMost32TicksAResumedPauseNoneAndBothKeepTheFraction) {
    FakeLoop loop;
    loop.timer.SetEnabled(true);
    loop.Pass(0);
    loop.Pass(25 * kNsPerMs);  // 1.5 ticks: one runs, half a tick stays
    ASSERT_EQ(loop.ticks, 1);
    const std::uint64_t fraction = loop.timer.Accumulator();
    EXPECT_GT(fraction, kFixedOne / 2 - 16);
    EXPECT_LT(fraction, kFixedOne);

    for (std::uint64_t stall : {kNsPerSecond, 10 * kNsPerSecond, 5000 * kNsPerSecond}) {
        const int before = loop.ticks;
        loop.Pass(stall);
        EXPECT_EQ(loop.ticks - before, 32) << "stall of " << stall << " ns";
        EXPECT_EQ(loop.timer.Accumulator(), fraction);
    }

    const int ticksBefore = loop.ticks;
    loop.now += 600 * kNsPerSecond;  // hidden for ten minutes
    loop.timer.Resume();
    loop.Pass(10 * kNsPerMs);  // 0.6 tick since the resume: with the half kept, one runs
    EXPECT_EQ(loop.ticks, ticksBefore + 1);
    EXPECT_EQ(loop.timer.Accumulator(),
              fraction + platform::FixedTicksFor(10 * kFixedOne, loop.timer.TickPeriod()) - kFixedOne);

    // Resumed twice without a pass between: still only the time since the last one.
    loop.now += 5 * kNsPerSecond;
    loop.timer.Resume();
    loop.now += 5 * kNsPerSecond;
    loop.timer.Resume();
    loop.Pass(kNsPerMs);
    EXPECT_EQ(loop.ticks, ticksBefore + 1);
}

TEST(FrameTimer, ProcessWithoutHandlerKeepsOnlyTheFraction) {
    FakeLoop loop(/*processInFrame=*/false);
    loop.timer.SetOnProcess(nullptr);
    loop.timer.SetEnabled(true);
    loop.Pass(0);
    loop.timer.Process();
    loop.Pass(50 * kNsPerMs);  // three ticks
    ASSERT_GE(loop.timer.Accumulator(), 2 * kFixedOne);
    loop.timer.Process();
    EXPECT_LT(loop.timer.Accumulator(), kFixedOne);
    EXPECT_EQ(loop.ticks, 0);
}

TEST(FrameTimer, SixtyTicksPerSecondAtAnyFrameRate) {
    for (std::uint64_t fps : {7u, 30u, 60u, 61u, 144u, 1000u, 4000u, 10000u}) {
        FakeLoop loop;
        loop.timer.SetEnabled(true);
        loop.Pass(0);
        // Frame k ends at k × 10 s / frames, so the passes cover exactly 10 s.
        const std::uint64_t frames = 10 * fps;
        std::uint64_t previous = 0;
        for (std::uint64_t k = 1; k <= frames; ++k) {
            const std::uint64_t end = k * 10 * kNsPerSecond / frames;
            loop.Pass(end - previous);
            previous = end;
        }
        EXPECT_NEAR(loop.ticks, 600, 1) << fps << " fps";
        EXPECT_EQ(loop.frames, static_cast<int>(frames) + 1);
        // The timer's own counts, which the web page reads.
        EXPECT_EQ(loop.timer.FramesRaised(), static_cast<std::uint64_t>(loop.frames));
        EXPECT_EQ(loop.timer.TicksRun(), static_cast<std::uint64_t>(loop.ticks));
    }
}

TEST(FrameTimer, SixtyTicksPerSecondWithUnevenFramesAndRealSleeps) {
    FakeLoop loop;
    loop.sleepAdvances = true;
    loop.timer.SetMaxFrameRate(100);  // short passes sleep up to 10 ms
    loop.timer.SetEnabled(true);
    const std::uint64_t start = loop.now;
    loop.Pass(0);
    std::uint32_t seed = 12345;
    while (loop.now - start < 10 * kNsPerSecond) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint64_t ns = 50'000 + (seed >> 8) % (40 * kNsPerMs);  // 0.05 .. 40 ms
        loop.Pass(std::min(ns, 10 * kNsPerSecond - (loop.now - start)));
    }
    // Time slept is measured on the next pass; one more pass collects the last sleep.
    loop.Pass(0);
    const double seconds = static_cast<double>(loop.now - start) / kNsPerSecond;
    EXPECT_NEAR(loop.ticks, 60.0 * seconds, 1.0);
    EXPECT_FALSE(loop.sleeps.empty());
}

TEST(FrameTimer, CapSleepsTheWholeMillisecondsLeftOnlyForShortPasses) {
    struct Case {
        std::int32_t cap;
        std::uint64_t passNs;
        bool sleeps;
        std::uint32_t ms;
    } cases[] = {
        {4000, 100'000, true, 0},                              // 0.1 ms of 0.25: the rest rounds down to 0
        {4000, 249'000, true, 0},  {4000, 250'000, false, 0},  // exactly the period: no sleep
        {4000, 300'000, false, 0}, {100, 3'500'000, true, 6},  // 6.5 ms left
        {100, 9'999'000, true, 0}, {100, 10'000'000, false, 0}, {100, 0, true, 10},
    };
    for (const Case& c : cases) {
        FakeLoop loop;
        loop.timer.SetMaxFrameRate(c.cap);
        loop.timer.SetEnabled(true);
        loop.Pass(kNsPerSecond);  // far longer than any period
        ASSERT_TRUE(loop.sleeps.empty());
        loop.Pass(c.passNs);
        SCOPED_TRACE(testing::Message() << "cap " << c.cap << ", pass " << c.passNs << " ns");
        ASSERT_EQ(loop.sleeps.size(), c.sleeps ? 1u : 0u);
        if (c.sleeps) {
            EXPECT_EQ(loop.sleeps[0], c.ms);
        }
        EXPECT_EQ(loop.frames, 2) << "the frame is raised whether or not the pass slept";
    }
}

TEST(FrameTimer, DisabledPassSleepsFiveMillisecondsAndRaisesNothing) {
    FakeLoop loop;
    loop.Pass(kNsPerSecond);
    loop.Pass(0);
    EXPECT_EQ(loop.sleeps, (std::vector<std::uint32_t>{5, 5}));
    EXPECT_EQ(loop.frames, 0);
    EXPECT_EQ(loop.ticks, 0);
}

TEST(FrameTimer, CountsFramesPerSecond) {
    FakeLoop loop;
    loop.timer.SetEnabled(true);
    EXPECT_EQ(loop.timer.FrameRate(), 0);
    for (int k = 0; k < 3 * 144; ++k) loop.Pass(kNsPerSecond / 144);
    EXPECT_NEAR(loop.timer.FrameRate(), 144, 1);
    for (int k = 0; k < 2 * 50; ++k) loop.Pass(kNsPerSecond / 50);
    EXPECT_NEAR(loop.timer.FrameRate(), 50, 1);
}

TEST(FrameTimer, ClockSteppingBackCountsAsNoTime) {
    FakeLoop loop;
    loop.timer.SetEnabled(true);
    loop.Pass(kNsPerSecond);
    loop.now -= 500 * kNsPerMs;
    loop.timer.Idle();
    loop.Pass(10 * kNsPerMs);
    EXPECT_EQ(loop.ticks, 0);
    loop.Pass(10 * kNsPerMs);
    EXPECT_EQ(loop.ticks, 1);
}

// Whatever the clock does, a fixed step draws frame k after exactly k ticks,
// from the first pass after enabling on, and never sleeps.
TEST(FrameTimer, FixedStepRunsOneTickPerPassWhateverTheClock) {
    FakeLoop loop;
    std::vector<int> ticksSeenByFrames;
    loop.timer.SetOnTimer([&loop, &ticksSeenByFrames] {
        ticksSeenByFrames.push_back(loop.ticks);
        loop.timer.Process();
    });
    loop.timer.SetFixedStep(true);
    loop.timer.Idle();  // disabled: nothing
    loop.timer.SetEnabled(true);
    const std::uint64_t passes[] = {0, 0, kNsPerSecond, 1, 3 * kNsPerSecond, 0};
    for (const std::uint64_t ns : passes) loop.Pass(ns);
    EXPECT_EQ(ticksSeenByFrames, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(loop.ticks, 6);
    EXPECT_EQ(loop.timer.FramesRaised(), 6u);
    EXPECT_EQ(loop.timer.TicksRun(), 6u);
    EXPECT_TRUE(loop.sleeps.empty());
}

}  // namespace

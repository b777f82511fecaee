// platform::FixedClock, on which recordings and the web page's ?tick run: the stop
// tick read from text, frame steps ending on every whole millisecond of music, and
// a frame's events in order, with the meter's 16 ms timer firing on the music's time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/FixedClock.hpp"
#include "platform/window/WindowTimer.hpp"

namespace {

TEST(FixedClock, StopTickIsDecimalDigitsUpToTheLastOne) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> tick;
    } cases[] = {
        {"0", 0},
        {"795", 795},
        {"000120", 120},
        {"10000000", 10'000'000},
        {"10000001", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
        {"3.0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ParseStopTick(c.text), c.tick) << '"' << c.text << '"';
}

// The fixed clock mixes a millisecond at a time: 800 samples per frame at 48 kHz
// are 16 whole milliseconds and two thirds, and every whole millisecond ends a step.
TEST(FixedClock, FrameStepsEndOnEveryWholeMillisecond) {
    std::int64_t position = 0;
    int periods = 0;
    for (std::int64_t frame = 0; frame < 3; ++frame) {
        for (const platform::AudioStep& step : platform::FrameAudioSteps(frame, 800, 48)) {
            ASSERT_GT(step.Samples, 0);
            position += step.Samples;
            if (step.EndsPeriod) {
                ++periods;
                EXPECT_EQ(position % 48, 0);
            }
        }
        EXPECT_EQ(position, (frame + 1) * 800);
    }
    EXPECT_EQ(periods, 50);  // 2400 samples are 50 ms
    EXPECT_TRUE(platform::FrameAudioSteps(0, 0, 48).empty());
    EXPECT_TRUE(platform::FrameAudioSteps(0, 800, 0).empty());
}

// A frame draws and ticks before its music; the timers are polled at 0 once,
// before the first frame, and then at each whole millisecond the music reaches.
TEST(FixedClock, FrameDrawsBeforeItsMusicAndTheTimersStartWithTheMusic) {
    platform::FixedClock clock;
    std::vector<std::string> events;
    const platform::FixedClock::Frame frame{
        [&] { events.push_back("draw"); },
        [&](std::size_t samples) { events.push_back("mix " + std::to_string(samples)); },
        [&](std::uint64_t nowMs) { events.push_back("timers " + std::to_string(nowMs)); }};
    std::vector<std::string> expected = {"timers 0", "draw"};
    for (int ms = 1; ms <= 16; ++ms) expected.insert(expected.end(), {"mix 48", "timers " + std::to_string(ms)});
    expected.push_back("mix 32");  // 800 samples: two thirds of the 17th millisecond
    clock.Play(frame);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(clock.Frames(), 1);

    events.clear();
    expected = {"draw", "mix 16", "timers 17"};
    for (int ms = 18; ms <= 33; ++ms) expected.insert(expected.end(), {"mix 48", "timers " + std::to_string(ms)});
    expected.push_back("mix 16");
    clock.Play(frame);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(clock.Frames(), 2);
}

// The show's meter on the fixed clock: a 16 ms window timer, polled every
// millisecond (the page) or at its own period (the recorder).
struct MeterRun {
    std::int64_t position = 0;             // samples mixed so far
    std::vector<std::int64_t> firings;     // the position at each firing
    std::vector<std::int64_t> frameOf;     // the frame of each firing
    std::vector<std::int32_t> mixedAfter;  // samples of that frame mixed after it
    std::vector<std::size_t> firstFrame;   // the stretches frame 0 is mixed in

    MeterRun(std::int32_t timerPeriodMs, std::int64_t frames) {
        platform::FixedClock clock(timerPeriodMs);
        platform::WindowTimer meter;
        meter.SetInterval(16);
        meter.SetEnabled(true);
        std::int64_t frame = 0;
        meter.SetHandler([&] {
            firings.push_back(position);
            frameOf.push_back(frame);
            mixedAfter.push_back(0);
        });
        for (; frame < frames; ++frame) {
            const std::size_t firedBefore = firings.size();
            std::int64_t samples = 0;
            clock.Play({[] {},
                        [&](std::size_t n) {
                            ASSERT_GT(n, 0u);
                            if (frame == 0) firstFrame.push_back(n);
                            samples += static_cast<std::int64_t>(n);
                            position += static_cast<std::int64_t>(n);
                            if (firings.size() > firedBefore) mixedAfter.back() += static_cast<std::int32_t>(n);
                        },
                        [&](std::uint64_t nowMs) { meter.Poll(nowMs); }});
            EXPECT_EQ(samples, 800) << "frame " << frame;
        }
    }
};

constexpr std::int32_t kTimerPeriods[] = {1, 16};

// The meter fires once per 768 samples of music, each time after exactly the
// samples up to its instant; frames are 800 samples each.
TEST(FixedClock, MeterFiresAtEvery768thSample) {
    for (const std::int32_t period : kTimerPeriods) {
        SCOPED_TRACE(period);
        const MeterRun run(period, 48);
        // 48 frames are 0.8 s: 50 readings at 16 ms, 32 ms, ..., 800 ms.
        ASSERT_EQ(run.firings.size(), 50u);
        for (std::size_t i = 0; i < run.firings.size(); ++i) {
            EXPECT_EQ(run.firings[i], static_cast<std::int64_t>(i + 1) * 768);
        }
    }
}

TEST(FixedClock, MeterInstantOnAFrameEndFiresInThatFrame) {
    for (const std::int32_t period : kTimerPeriods) {
        SCOPED_TRACE(period);
        const MeterRun run(period, 24);
        // 19200 samples (0.4 s) end frame 23 and are the 25th meter instant.
        ASSERT_EQ(run.firings.size(), 25u);
        EXPECT_EQ(run.firings.back(), 19200);
        EXPECT_EQ(run.frameOf.back(), 23);
        EXPECT_EQ(run.mixedAfter.back(), 0);
        // Frame 0: the first reading after 768 samples, 32 more samples after it.
        EXPECT_EQ(run.frameOf[0], 0);
        EXPECT_EQ(run.firings[0], 768);
        EXPECT_EQ(run.mixedAfter[0], 32);
        EXPECT_EQ(run.frameOf[1], 1);
    }
    // At the meter's own period the music is mixed between its instants only.
    EXPECT_EQ(MeterRun(16, 1).firstFrame, (std::vector<std::size_t>{768, 32}));
}

}  // namespace

// platform::FixedClock, on which recordings and the web page's ?tick run: the stop
// tick read from text, and frame steps ending on every whole millisecond of music.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window/FixedClock.hpp"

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

}  // namespace

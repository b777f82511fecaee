// The ending of a recording: everything before the fade is left exactly as the
// show made it, the fade takes the last seconds asked for, dims steadily and
// ends on a black frame and a silent sample; no fade leaves the end as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "record/Ending.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

struct FadeCase {
    const char* name;
    double seconds;
    std::int64_t frames;  // in the recording
    int frameRate;
    std::int64_t dimmed;  // frames the fade touches
    friend void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }
};

class Fade : public testing::TestWithParam<FadeCase> {};

// A frame of every colour level, with an alpha that is not opaque, so that a
// touched alpha would show.
std::vector<std::uint8_t> Frame() {
    std::vector<std::uint8_t> rgba;
    for (int level = 0; level < 256; ++level) rgba.insert(rgba.end(), {std::uint8_t(level), 255, 1, 200});
    return rgba;
}

TEST_P(Fade, DimsTheLastFramesToBlack) {
    const FadeCase& c = GetParam();
    const TEnding ending(c.seconds, c.frames - 1, c.frameRate, 0, 48000);
    const std::vector<std::uint8_t> original = Frame();
    std::int64_t dimmed = 0;
    double previous = 1.0;
    for (std::int64_t frame = 0; frame < c.frames; ++frame) {
        std::vector<std::uint8_t> rgba = original;
        ending.FadePicture(frame, rgba);
        for (std::size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 200) << "alpha of frame " << frame;
        const double gain = ending.PictureGain(frame);
        EXPECT_LE(gain, previous) << "frame " << frame;
        previous = gain;
        if (rgba != original) {
            ++dimmed;
            EXPECT_LT(gain, 1.0);
        }
    }
    EXPECT_EQ(dimmed, c.dimmed);

    std::vector<std::uint8_t> last = original;
    ending.FadePicture(c.frames - 1, last);
    const bool black = c.dimmed > 0;
    for (std::size_t i = 0; i < last.size(); i += 4) {
        EXPECT_EQ(last[i] == 0 && last[i + 1] == 0 && last[i + 2] == 0, black) << "pixel " << i / 4;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Fade,
                         testing::Values(FadeCase{"TwoSecondsOfAThirtySecondVideo", 2.0, 900, 30, 60},
                                         FadeCase{"TwoSecondsOfPngFramesAtSixty", 2.0, 600, 60, 120},
                                         FadeCase{"LongerThanTheRecordingFadesAllOfIt", 2.0, 45, 30, 45},
                                         FadeCase{"NoFadeLeavesTheEnd", 0.0, 90, 30, 0},
                                         FadeCase{"OneFrameIsBlack", 1.0, 1, 30, 1}),
                         testsupport::NameFromPrinted());

TEST(FadeMusic, FallsToSilenceOverTheLastSecondsOnly) {
    constexpr int kRate = 48000;
    constexpr std::int64_t kSamples = 3 * kRate;  // three seconds, the last two fading
    const TEnding ending(2.0, 0, 30, kSamples - 1, kRate);
    std::vector<float> music(static_cast<std::size_t>(kSamples) * 2);
    for (std::size_t i = 0; i < music.size(); ++i) music[i] = (i % 2 == 0 ? 0.5f : -0.25f);
    const std::vector<float> original = music;
    // In pieces of 800 sample frames, as the recorder hands them over.
    for (std::int64_t first = 0; first < kSamples; first += 800) {
        ending.FadeMusic(first, music.data() + first * 2, 800);
    }

    std::int64_t changed = 0;
    float previous = 0.5f;
    for (std::int64_t s = 0; s < kSamples; ++s) {
        const float left = music[static_cast<std::size_t>(s) * 2];
        const float right = music[static_cast<std::size_t>(s) * 2 + 1];
        EXPECT_EQ(right, left * -0.5f) << "the channels fade alike at sample " << s;
        EXPECT_LE(left, previous) << "sample " << s;
        previous = left;
        if (left != original[static_cast<std::size_t>(s) * 2]) ++changed;
    }
    EXPECT_EQ(changed, 2 * kRate);
    EXPECT_EQ(music[music.size() - 2], 0.0f);
    EXPECT_EQ(music.back(), 0.0f);
    // Halfway through the fade the music is a quarter as loud (-12 dB), not half.
    EXPECT_NEAR(music[static_cast<std::size_t>(2 * kRate) * 2], 0.5f * 0.25f, 1e-4f);
}

}  // namespace

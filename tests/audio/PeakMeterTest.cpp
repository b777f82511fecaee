// The peak meter read through the whole path: a known signal played through
// the engine, the meter's two reads of its latest output, and the offset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "audio/Music.hpp"
#include "audio/PeakMeter.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/window/Panel.hpp"
#include "tests/support/AudioTestData.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/X87Reference.hpp"

using platform::AudioEngine;

namespace {

// One meter reading: the samples played last, a panel height, and the expected offset magnitude.
struct MeterCase {
    const char* name;
    friend void PrintTo(const MeterCase& c, std::ostream* os) { *os << c.name; }
    std::vector<float> left;  // the latest 256 output samples; empty = silence
    std::vector<float> right;
    int height;
    int offset;  // magnitude of BounceOffset: first tick negative, second positive
};

class PeakMeterTest : public ::testing::TestWithParam<MeterCase> {
protected:
    // Plays 256 loud frames and then the case's 256 frames, so a meter that
    // read anything but the latest 256 would see the loud ones.
    void PlayLatest(const std::vector<float>& left, const std::vector<float>& right) {
        // Interleaved stereo: 256 frames of +0.99/-0.99, then 256 frames of the case, with missing
        // samples filled with zeros.
        std::vector<float> stereo;
        for (int i = 0; i < 256; ++i) stereo.insert(stereo.end(), {0.99f, -0.99f});
        for (std::size_t i = 0; i < 256; ++i) {
            stereo.push_back(i < left.size() ? left[i] : 0.0f);
            stereo.push_back(i < right.size() ? right[i] : 0.0f);
        }
        const auto path = folder_ / "latest.wav";
        testsupport::WriteFile(path, audiotest::FloatWav(stereo, 2, AudioEngine::kSampleRate));
        // A fresh audio system for each case, playing only this file.
        music_.OpenAudio(AudioEngine::Output::None);
        music_.PlaySong(path);
        ASSERT_TRUE(music_.SongChannel);
        std::vector<float> out(1024);
        // Rendering 512 frames (1024 floats) plays the file through to its last case frame.
        ASSERT_TRUE(music_.AudioSystem->RenderOffline(out.data(), 512));
    }

    testsupport::ScratchFolder folder_;
    TMusic music_;
};

// 256 silent samples with one value at index `at`, 100 unless given.
std::vector<float> With(float value, std::size_t at = 100) {
    std::vector<float> v(256, 0.0f);
    v[at] = value;
    return v;
}

TEST_P(PeakMeterTest, OffsetAlternatesAroundTheLevel) {
    const MeterCase& c = GetParam();
    PlayLatest(c.left, c.right);
    platform::Panel panel(713, c.height);
    TPeakMeter meter(panel);
    // The first tick gives the negative offset and sets BounceFlip to 1; the second gives the
    // positive one and clears it.
    meter.peaktimerTimer(music_);
    EXPECT_EQ(meter.BounceOffset, -c.offset);
    EXPECT_EQ(meter.BounceFlip, 1);
    meter.peaktimerTimer(music_);
    EXPECT_EQ(meter.BounceOffset, c.offset);
    EXPECT_EQ(meter.BounceFlip, 0);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Levels, PeakMeterTest,
    ::testing::Values(MeterCase{"silence", {}, {}, 610, 0},
                      // Full scale on the left: 32768 folds to 16384, a = h/4, offset h/8.
                      MeterCase{"full_scale_left_h610", With(1.0f), {}, 610, 76},  // 76.25
                      MeterCase{"full_scale_left_h612", With(1.0f), {}, 612, 76},  // 76.5: halves to even
                      MeterCase{"full_scale_left_h620", With(1.0f), {}, 620, 78},  // 77.5: halves to even
                      MeterCase{"negative_full_scale", With(-1.0f), {}, 610, 76},
                      MeterCase{"half_scale_both", With(0.5f), With(-0.5f, 255), 610,
                                152},  // 16384 kept: (152.5 + 152.5) / 2
                      MeterCase{"just_above_half", With(16385.0f / 32768.0f), {}, 610, 38},  // 16385 folds to 8192
                      MeterCase{"nan_samples_ignored",
                                [] {
                                    // Left peaks at 0.75 with NaNs around it. The right channel
                                    // holds two NaNs and then silence, so (114.375 + 0) / 2 =
                                    // 57.19, which rounds to 57.
                                    auto v = With(0.75f, 3);
                                    v[0] = kNaN;
                                    v[200] = kNaN;
                                    return v;
                                }(),
                                {kNaN, kNaN},
                                610,
                                57}),  // 24576 folds to 12288: a = 114.375
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeakMeter, FailedReadCountsAsSilence) {
    testsupport::ScratchFolder folder;
    TMusic music;
    music.OpenAudio(AudioEngine::Output::None);
    const auto path = folder / "loud.wav";
    testsupport::WriteFile(path, audiotest::FloatWav(std::vector<float>(2048, 0.9f), 1, AudioEngine::kSampleRate));
    music.PlaySong(path);
    std::vector<float> out(2048);
    // Rendering 1024 frames of the 0.9 signal gives the meter a nonzero level on its first tick.
    music.AudioSystem->RenderOffline(out.data(), 1024);
    platform::Panel panel(713, 610);
    TPeakMeter meter(panel);
    meter.peaktimerTimer(music);
    EXPECT_NE(meter.BounceOffset, 0);
    music.StopSong();
    // With the song stopped the read fails, and the meter treats that as level 0.
    meter.peaktimerTimer(music);
    EXPECT_EQ(meter.BounceOffset, 0);
    // Without any audio system at all the meter still ticks.
    music.CloseAudio();
    meter.peaktimerTimer(music);
    EXPECT_EQ(meter.BounceOffset, 0);
    // Three ticks toggle the flip 1, 0, 1, so it still moves without a system.
    EXPECT_EQ(meter.BounceFlip, 1);
}

TEST(PeakMeter, HeightIsReadAfreshOnEveryUpdate) {
    platform::Panel panel(713, 609);
    TPeakMeter meter(panel);
    // At height 609, a level of 16384 scales to 152.25 on each side. Their mean, 152.25, rounds to
    // 152, negative on the first update.
    meter.UpdateAnim(16384, 16384);
    EXPECT_EQ(meter.BounceOffset, -152);  // 152.25
    panel.SetSize(810, 610);
    meter.UpdateAnim(16384, 16384);
    EXPECT_EQ(meter.BounceOffset, 152);  // 152.5
    panel.SetSize(810, 1220);
    // At height 1220 the left gives 305 and the right 0. The mean of 152.5 rounds half to even, to
    // 152.
    meter.UpdateAnim(16384, 0);
    EXPECT_EQ(meter.BounceOffset, -152);  // 305 / 2
}

// Levels of every size after the fold and panel heights up to the int32 limit,
// against the sum and halving in the x87 unit.
TEST(PeakMeter, OffsetAgreesWithTheX87Unit) {
    SKIP_WITHOUT_X87();
    // A fixed seed draws the same heights and levels on each run.
    std::mt19937_64 random(9);
    platform::Panel panel(713, 610);
    TPeakMeter meter(panel);
    // Magnitudes above 16384 are shifted right one bit; C++20 makes the shift arithmetic for
    // negative values.
    auto fold = [](std::int64_t level) { return std::abs(level) > 16384 ? (level >> 1) : level; };
    // Each side is computed in long double and rounded to float before being summed.
    auto scaled = [](std::int32_t h, std::int64_t level) {
        return static_cast<float>(static_cast<long double>(h) / 2.0L / 32768.0L * static_cast<long double>(level));
    };
    int failures = 0;
    // The loop stops after five mismatches to keep the output short.
    for (int i = 0; i < 300000 && failures < 5; ++i) {
        // Every third height is below 2000. The others shift a 64-bit draw right by 33 to 63 bits,
        // so they stay within 0 to 2^31-1.
        const auto height = static_cast<std::int32_t>(i % 3 == 0 ? random() % 2000 : random() >> (33 + random() % 31));
        auto level = [&] {
            // A 32-bit draw read as signed gives negative levels too. Every fifth one keeps its
            // full range; the others fall within ±39999.
            const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(random() >> (random() % 32)));
            return i % 5 == 0 ? v : v % 40000;
        };
        const std::int32_t left = level(), right = level();
        panel.SetSize(713, height);
        // The flip is read before the update: 0 means this update yields the negative offset.
        const int flip = meter.BounceFlip;
        meter.UpdateAnim(left, right);
        const long double sum = static_cast<long double>(scaled(height, fold(left))) + scaled(height, fold(right));
        std::int32_t want = RoundHalfEven(sum / 2.0L);
        // Negating INT32_MIN would overflow, so the expected value there is INT32_MAX.
        if (flip == 0) want = want == INT32_MIN ? INT32_MAX : -want;
        if (meter.BounceOffset != want) ++failures;
        EXPECT_EQ(meter.BounceOffset, want) << "height " << height << ", levels " << left << " and " << right;
    }
}

}  // namespace

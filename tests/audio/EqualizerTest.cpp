// The ten bands as heard: sines through the music's bands, measured on the
// engine's offline output.
#include <gtest/gtest.h>

#include "tests/support/CaseNames.hpp"

#include <cmath>
#include <vector>

#include "audio/Music.hpp"
#include "tests/support/AudioTestData.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/X87Reference.hpp"

using platform::AudioEngine;

namespace {

constexpr int kRate = AudioEngine::kSampleRate;

double Rms(const float* interleaved, std::size_t frames, int channel) {
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = interleaved[2 * i + static_cast<std::size_t>(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

class EqualizerTest : public ::testing::Test {
protected:
    void SetUp() override { music_.OpenAudio(AudioEngine::Output::None); }

    // Plays a mono file of `signal` through the bands and returns the stereo output.
    std::vector<float> Play(const std::vector<float>& signal) {
        const auto path = folder_ / "signal.wav";
        testsupport::WriteFile(path, audiotest::FloatWav(signal, 1, kRate));
        music_.PlaySong(path);
        EXPECT_TRUE(music_.SongChannel);
        std::vector<float> out(signal.size() * 2);
        EXPECT_TRUE(music_.AudioSystem->RenderOffline(out.data(), signal.size()));
        return out;
    }

    testsupport::ScratchFolder folder_;
    TMusic music_;
};

struct BandCase {
    int band;
    int gainDb;
    double toneHz;
    double expectedDb;
    double tolerance;
    friend void PrintTo(const BandCase& c, std::ostream* os) {
        *os << "band " << c.band << " gain " << c.gainDb << " tone " << c.toneHz << " Hz";
    }
};

class EqualizerResponseTest : public EqualizerTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(EqualizerResponseTest, SineChangesByTheBandsGain) {
    const BandCase c = GetParam();
    const double amplitude = 0.25;
    music_.SetEqualizer(c.band, c.gainDb);
    const auto out = Play(audiotest::Sine(c.toneHz, amplitude, kRate));
    // Measure the last half second, once the filter has settled.
    const std::size_t settled = kRate / 2;
    for (int ch = 0; ch < 2; ++ch) {
        const double rms = Rms(out.data() + 2 * settled, kRate - settled, ch);
        const double db = 20.0 * std::log10(rms / (amplitude / std::sqrt(2.0)));
        EXPECT_NEAR(db, c.expectedDb, c.tolerance) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, EqualizerResponseTest,
                         ::testing::Values(BandCase{5, 6, 1000.0, 6.0, 0.3},  // the band's centre
                                           BandCase{5, 6, 8000.0, 0.0, 0.5},  // three octaves away
                                           BandCase{5, -6, 1000.0, -6.0, 0.3},
                                           BandCase{0, 6, 31.0, 6.0, 0.3},         // lowest band
                                           BandCase{9, -12, 16000.0, -12.0, 0.3},  // highest, near Nyquist
                                           BandCase{3, 12, 353.55, 6.0, 0.3},      // half an octave off: half the dB
                                           BandCase{3, 12, 2000.0, 0.0, 0.5}),
                         testsupport::NameFromPrinted());

TEST_F(EqualizerTest, FlatBandsPassTheSignalUntouched) {
    // Noise-like content at every level; every sample must come out bit for bit.
    std::vector<float> signal(20000);
    std::uint32_t seed = 1;
    for (auto& s : signal) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;
    }
    // A band moved away from 0 dB and back is flat again.
    music_.SetEqualizer(3, 9);
    music_.SetEqualizer(3, 0);
    const auto out = Play(signal);
    ASSERT_EQ(music_.AudioSystem->ChannelEffects(music_.SongChannel).size(), 10u);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        ASSERT_EQ(out[2 * i], signal[i]) << i;
        ASSERT_EQ(out[2 * i + 1], signal[i]) << i;
    }
}

TEST_F(EqualizerTest, BandSwitchedOffPassesTheSignalUntouched) {
    music_.SetEqualizer(5, 12);
    music_.AudioSystem->SetActive(music_.BandDsp[5], false);
    const auto signal = audiotest::Sine(1000.0, 0.5, 4800);
    const auto out = Play(signal);
    for (std::size_t i = 0; i < signal.size(); ++i) ASSERT_EQ(out[2 * i], signal[i]) << i;
}

TEST(DecibelsToFactor, TenToTheGainOverTwenty) {
    struct Case {
        int db;
        float factor;
    };
    for (const Case c : {Case{0, 1.0f}, Case{20, 10.0f}, Case{-20, 0.1f}, Case{6, 1.9952623f}, Case{-6, 0.50118723f},
                         Case{40, 100.0f}}) {
        EXPECT_FLOAT_EQ(DecibelsToFactor(c.db), c.factor) << c.db << " dB";
    }
    // The flat settings must be exact: they switch the band to a plain pass-through.
    EXPECT_EQ(DecibelsToFactor(0), 1.0f);
    EXPECT_EQ(DecibelsToFactor(20), 10.0f);
}

// Every gain from −20000 to 20000 dB and a sample of the int32 range beyond, against
// the power in the x87 unit. Beyond that range both give 0 or infinity.
TEST(DecibelsToFactor, AgreesWithTheX87UnitForEveryGain) {
    SKIP_WITHOUT_X87();
    auto reference = [](std::int64_t gain) {
        return static_cast<float>(std::pow(10.0L, static_cast<long double>(gain) / 20.0L));
    };
    int failures = 0;
    for (std::int64_t gain = -20000; gain <= 20000 && failures < 5; ++gain) {
        if (DecibelsToFactor(static_cast<std::int32_t>(gain)) != reference(gain)) ++failures;
        EXPECT_EQ(DecibelsToFactor(static_cast<std::int32_t>(gain)), reference(gain)) << gain << " dB";
    }
    for (std::int64_t gain = INT32_MIN; gain <= INT32_MAX; gain += 65537) {
        EXPECT_EQ(DecibelsToFactor(static_cast<std::int32_t>(gain)), reference(gain)) << gain << " dB";
    }
}

}  // namespace

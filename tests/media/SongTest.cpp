// The show's song as the build makes it: a four-channel module of a minute or
// more that loads cleanly, and that plays through the engine at sensible
// levels and on past its end.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.hpp"
#include "tests/support/Files.hpp"

using platform::AudioEngine;

namespace {

std::vector<std::uint8_t> ReadSong() { return testsupport::ReadBytes(testsupport::MediaRecordPath("song.mod")); }

TEST(Song, IsAFourChannelModuleOfAMinuteOrMore) {
    const auto song = ReadSong();
    ASSERT_GT(song.size(), 1084u);
    EXPECT_EQ(std::string(song.begin() + 1080, song.begin() + 1084), "M.K.");

    std::ostringstream log;
    openmpt::module module(song, log);
    EXPECT_EQ(log.str(), "") << "load messages";
    EXPECT_EQ(module.get_num_channels(), 4);
    EXPECT_EQ(module.get_num_samples(), 31);
    EXPECT_GE(module.get_duration_seconds(), 60.0);
    EXPECT_LE(module.get_duration_seconds(), 120.0);
}

TEST(Song, PlaysWithoutClippingOrGapsAndGoesOnPastItsEnd) {
    const auto song = ReadSong();
    AudioEngine engine;
    ASSERT_TRUE(engine.Init(32, AudioEngine::Output::None));
    platform::SoundHandle sound;
    platform::ChannelHandle channel;
    ASSERT_TRUE(engine.CreateStreamFromMemory(song.data(), song.size(), sound));
    ASSERT_TRUE(engine.PlaySound(sound, channel));

    // Seventy seconds in windows of two: every window has music in it.
    const std::size_t window = 2 * AudioEngine::kSampleRate;
    std::vector<float> out(window * 2);
    float loudest = 0.0f;
    for (int w = 0; w < 35; ++w) {
        ASSERT_TRUE(engine.RenderOffline(out.data(), window));
        double sum = 0.0;
        for (float v : out) {
            loudest = std::max(loudest, std::fabs(v));
            sum += static_cast<double>(v) * v;
        }
        const double rmsDb = 10.0 * std::log10(sum / static_cast<double>(out.size()) + 1e-30);
        EXPECT_GT(rmsDb, -40.0) << "window at " << 2 * w << " s";
    }
    EXPECT_TRUE(engine.IsPlaying(channel));
    EXPECT_LT(loudest, 1.0f);
    EXPECT_GT(loudest, 0.25f);
}

}  // namespace

// The WAV writer the recorder keeps its sound with: 16-bit PCM, clipped.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/WavFile.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;

namespace {

// Three frames of two interleaved channels, (0, 0.5), (-1, 1.5) and (-3, 0.25), so two samples lie
// beyond the range -1 to 1.
TEST(WavWriter, WritesSixteenBitStereoAndClips) {
    const testsupport::ScratchFolder temp;
    const fs::path file = temp / "a.wav";
    platform::WavWriter writer;
    ASSERT_TRUE(writer.Open(file, 48000, 2)) << writer.Error();
    const std::vector<float> samples{0.0f, 0.5f, -1.0f, 1.5f, -3.0f, 0.25f};
    ASSERT_TRUE(writer.Write(samples.data(), 3));
    ASSERT_TRUE(writer.Close()) << writer.Error();
    // The size is a 44-byte header plus 3 frames × 2 channels × 2 bytes, 56 bytes in all, so
    // nothing else is written after the samples.
    EXPECT_EQ(fs::file_size(file), 44u + 3 * 2 * 2);

    SF_INFO info{};
    // The file is read back through libsndfile rather than the writer, so the header fields and
    // the samples are checked by an independent reader.
    SNDFILE* in = sf_open(file.string().c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> read(6);
    EXPECT_EQ(sf_readf_short(in, read.data(), 3), 3);
    sf_close(in);
    EXPECT_EQ(read[0], 0);
    // 0.5 gives about 16384, half of full scale; the tolerance of 1 accepts a scale factor of
    // either 32767 or 32768.
    EXPECT_NEAR(read[1], 16384, 1);
    EXPECT_LE(read[2], -32767);
    EXPECT_EQ(read[3], 32767);  // clipped, not wrapped
    EXPECT_LE(read[4], -32767);
}

TEST(WavWriter, MissingFolderIsAnError) {
    platform::WavWriter writer;
    // Open fails because the folder does not exist, and Error must then hold a message; Write on
    // the writer that never opened must also report failure.
    EXPECT_FALSE(writer.Open("/no/such/folder/a.wav", 48000, 2));
    EXPECT_FALSE(writer.Error().empty());
    const float sample[2] = {0.0f, 0.0f};
    EXPECT_FALSE(writer.Write(sample, 1));
}

}  // namespace

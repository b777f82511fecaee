// The platform pieces the recorder stands on: a child program fed through a
// pipe, WAV files, and the scaled read-back of the device.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/WavFile.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/system/ChildProcess.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from gtest's random seed and the current test's name.
// Whatever sits there is removed first, so a folder left by an earlier run with the same seed and
// name cannot leak into this one. The folder is removed again when the object goes.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // current_test_info() is null outside a running test, so this may only be constructed
        // inside a test body.
        path = fs::temp_directory_path() / ("qv-record-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Reads the whole file as bytes, with no line-ending translation.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bare name is looked up on the PATH, and a path that was handed back comes back unchanged. An
// unknown name, a path to nothing and the empty name all give an empty path.
TEST(FindProgram, SearchesThePathAndTakesPathsAsTheyAre) {
    const fs::path sh = platform::FindProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(fs::exists(sh));
    EXPECT_EQ(platform::FindProgram(sh.string()), sh);
    EXPECT_TRUE(platform::FindProgram("quorvane-no-such-program").empty());
    EXPECT_TRUE(platform::FindProgram("/no/such/folder/sh").empty());
    EXPECT_TRUE(platform::FindProgram("").empty());
}

TEST(ChildProcess, FeedsItsInputAndLogsItsOutput) {
    TempFolder temp;
    platform::ChildProcess child;
    // cat copies the child's input to its output. It only ends once the input is closed, so "done"
    // reaches the log after the written text, and the log holds both streams.
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "cat; echo done >&2"}, temp.path / "log"))
        << child.Error();
    const std::string text = "frame bytes\n";
    ASSERT_TRUE(child.Write(text.data(), text.size()));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(ReadFile(temp.path / "log"), "frame bytes\ndone\n");
}

TEST(ChildProcess, ReportsExitCodesAndAChildThatStoppedReading) {
    TempFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "exit 3"}, temp.path / "log"));
    // Once the child has gone, writes fail instead of ending this process.
    const std::vector<char> block(1 << 20, 'x');
    bool wrote = true;
    // This writes up to 64 blocks of 1 MiB, far more than a pipe holds. Even if the first writes
    // land before the shell has exited, one must meet the closed pipe, and the loop stops at that
    // first failure.
    for (int i = 0; i < 64 && wrote; ++i) wrote = child.Write(block.data(), block.size());
    EXPECT_FALSE(wrote);
    EXPECT_EQ(child.Finish(), 3);

    platform::ChildProcess missing;
    // A program that does not exist fails at Start itself, leaves a message in Error() and leaves
    // no child running.
    EXPECT_FALSE(missing.Start("/no/such/program", {}, temp.path / "log"));
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_FALSE(missing.Running());
}

TEST(ChildProcess, KillEndsAChildThatWouldRunOn) {
    TempFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "sleep 60"}, temp.path / "log"));
    child.Kill();
    // A child ended by a signal finishes with -1, and Error() names the signal (9 is SIGKILL).
    EXPECT_EQ(child.Finish(), -1);
    EXPECT_EQ(child.Error(), "ended by signal 9");
    EXPECT_FALSE(child.Running());
}

TEST(WavWriter, WritesSixteenBitStereoAndClips) {
    TempFolder temp;
    const fs::path file = temp.path / "a.wav";
    platform::WavWriter writer;
    ASSERT_TRUE(writer.Open(file, 48000, 2)) << writer.Error();
    // These are three interleaved stereo frames. 0.5 maps to about 16384, -1.0 to -32767 or below,
    // and 1.5 and -3.0 clip at the ends of the 16-bit range.
    const std::vector<float> samples{0.0f, 0.5f, -1.0f, 1.5f, -3.0f, 0.25f};
    ASSERT_TRUE(writer.Write(samples.data(), 3));
    ASSERT_TRUE(writer.Close()) << writer.Error();
    // The file is a 44-byte header plus 3 frames × 2 channels × 2 bytes.
    EXPECT_EQ(fs::file_size(file), 44u + 3 * 2 * 2);

    SF_INFO info{};
    SNDFILE* in = sf_open(file.string().c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> read(6);
    EXPECT_EQ(sf_readf_short(in, read.data(), 3), 3);
    sf_close(in);
    EXPECT_EQ(read[0], 0);
    EXPECT_NEAR(read[1], 16384, 1);
    EXPECT_LE(read[2], -32767);
    EXPECT_EQ(read[3], 32767);   // clipped, not wrapped
    EXPECT_LE(read[4], -32767);
}

TEST(WavWriter, MissingFolderIsAnError) {
    platform::WavWriter writer;
    // A failed Open leaves the writer unusable, so the later Write fails as well.
    EXPECT_FALSE(writer.Open("/no/such/folder/a.wav", 48000, 2));
    EXPECT_FALSE(writer.Error().empty());
    const float sample[2] = {0.0f, 0.0f};
    EXPECT_FALSE(writer.Write(sample, 1));
}

// The left half red and the right half blue, a green top row: scaled up, the
// halves keep their colours away from the seam and the top stays on top.
TEST(ScaledReadBack, ScalesOnTheGpuKeepingOrientation) {
    platform::Device device;
    platform::Canvas canvas;
    // The device is started without a window: it gets its size and a create handler that reports
    // success, both before Initialize.
    device.SetSize(713, 609);
    device.SubscribeCreate([](bool& success) { success = true; }, 0);
    ASSERT_TRUE(device.Initialize()) << "no offscreen OpenGL 3.3 context";
    auto rect = [](float left, float top, float width, float height) {
        return Quad{{Point2{left, top}, Point2{left + width, top}, Point2{left + width, top + height},
                     Point2{left, top + height}}};
    };
    device.Render(
        0xFF000000,
        [&] {
            canvas.UseImagePattern(nullptr, 0);
            canvas.DrawTexturedQuad(rect(0, 0, 356, 609), Colour4::Uniform(0xFFFF0000), EffectBlend);
            canvas.DrawTexturedQuad(rect(356, 0, 357, 609), Colour4::Uniform(0xFF0000FF), EffectBlend);
            // The green band is drawn last, over the top 10 rows of both halves.
            canvas.DrawTexturedQuad(rect(0, 0, 713, 10), Colour4::Uniform(0xFF00FF00), EffectBlend);
        },
        canvas);
    const std::vector<std::uint8_t> pixels = device.ReadBackBufferScaled(IntSize{810, 610});
    ASSERT_EQ(pixels.size(), 810u * 610u * 4u);
    auto at = [&](int x, int y, int channel) { return pixels[(static_cast<std::size_t>(y) * 810 + x) * 4 + channel]; };
    // Scaling 713 to 810 wide puts the seam at 356 × 810 / 713 ≈ 404.4. Column 100 comes from
    // source column 88 (red) and column 700 from about 616 (blue), both far from the seam.
    EXPECT_EQ(at(100, 300, 0), 255);
    EXPECT_EQ(at(100, 300, 2), 0);
    EXPECT_EQ(at(700, 300, 2), 255);
    EXPECT_EQ(at(700, 300, 0), 0);
    EXPECT_EQ(at(400, 2, 1), 255);     // the green band is at the top
    EXPECT_EQ(at(400, 605, 1), 0);
    // At the seam the linear filter mixes both colours.
    bool mixed = false;
    // Columns 400 to 411 straddle 404.4, so at least one of them must blend red with blue.
    for (int x = 400; x < 412; ++x) mixed = mixed || (at(x, 300, 0) > 0 && at(x, 300, 2) > 0);
    EXPECT_TRUE(mixed);
    // The back buffer itself is untouched by the scaled copy.
    EXPECT_EQ(device.ReadBackBuffer().size(), 713u * 609u * 4u);
    // A size with no width gives an empty result instead of pixels.
    EXPECT_TRUE(device.ReadBackBufferScaled(IntSize{0, 610}).empty());
}

}  // namespace

// The show's frames at chosen ticks against the reference images kept in
// tests/reference/ (rewritten on purpose with `make reference-images`). Mesa's
// software rasteriser may round a little differently from one version to the
// next, so a frame passes when at most 1% of its pixels differ by more than 8
// levels in a channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "record/ReferenceFrames.hpp"
#include "tests/support/FrameTolerance.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;

namespace {

TEST(DifferingPixels, CountsOnlyPixelsBeyondTheTolerance) {
    const std::vector<std::uint8_t> a{10, 10, 10, 255, 0, 0, 0, 255, 100, 100, 100, 255};
    const std::vector<std::uint8_t> b{18, 10, 10, 255, 0, 9, 0, 255, 100, 100, 91, 255};
    EXPECT_EQ(DifferingPixels(a, b, 8), 2u);
    EXPECT_EQ(DifferingPixels(a, a, 0), 0u);
}

TEST(ReferenceImages, FramesMatchTheKeptImages) {
    const std::vector<std::int64_t> ticks(ReferenceTicks.begin(), ReferenceTicks.end());
    std::vector<std::vector<std::uint8_t>> frames;
    std::string error;
    ASSERT_TRUE(RenderReferenceFrames(ticks, frames, error)) << error;
    ASSERT_EQ(frames.size(), ticks.size());

    const fs::path folder = fs::path(QV_SOURCE_DIR) / "tests" / "reference";
    const std::size_t pixels = static_cast<std::size_t>(ShowBackBufferSize.width) * ShowBackBufferSize.height;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(ticks[i]));
        const fs::path file = folder / ReferenceFileName(ticks[i]);
        const std::vector<std::uint8_t> bytes = testsupport::ReadBytes(file);
        platform::DecodedPng reference;
        ASSERT_TRUE(platform::DecodePng(bytes, reference)) << file << " is missing or not a PNG";
        ASSERT_EQ(reference.size, ShowBackBufferSize);
        ASSERT_EQ(frames[i].size(), pixels * 4);

        const std::size_t differing = DifferingPixels(frames[i], reference.rgba, kFrameToleranceLevels);
        if (static_cast<double>(differing) > kFrameToleranceShare * static_cast<double>(pixels)) {
            // Keep what was drawn beside the test program, to look at.
            const fs::path actual = platform::ProgramFolder() / ("reference-actual-" + ReferenceFileName(ticks[i]));
            EXPECT_TRUE(platform::EncodePng(actual, ShowBackBufferSize, frames[i])) << actual;
            ADD_FAILURE() << differing << " of " << pixels << " pixels differ by more than " << kFrameToleranceLevels
                          << " levels from " << file << "; the frame drawn is in " << actual
                          << " (make reference-images rewrites the references when the change is meant)";
        }
    }
}

// Taking a frame must not change the show after it: the last reference frame is
// the same whether the earlier ones were taken on the way or not, as a window
// or the page draws it, which takes no frames.
TEST(ReferenceImages, TakingAFrameLeavesTheFramesAfterItAsTheyAre) {
    const std::vector<std::int64_t> all(ReferenceTicks.begin(), ReferenceTicks.end());
    std::vector<std::vector<std::uint8_t>> taken, alone;
    std::string error;
    ASSERT_TRUE(RenderReferenceFrames(all, taken, error)) << error;
    ASSERT_TRUE(RenderReferenceFrames({all.back()}, alone, error)) << error;
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(DifferingPixels(taken.back(), alone.front(), 0), 0u);
}

}  // namespace

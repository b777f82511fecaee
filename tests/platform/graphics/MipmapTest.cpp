// Mipmap levels made on the CPU: the rounding of each blend, the sampling of odd
// sides, and agreement with the software GL driver the references come from.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics/Device.hpp"
#include "platform/graphics/Mipmap.hpp"

namespace {

using Pixels = std::vector<std::uint8_t>;

// Grey texels (the same value in red, green and blue), alpha 255.
Pixels Grey(const std::vector<int>& values) {
    Pixels rgba;
    for (int v : values) {
        for (int k = 0; k < 3; ++k) rgba.push_back(static_cast<std::uint8_t>(v));
        rgba.push_back(255);
    }
    return rgba;
}

TEST(Mipmap, EachBlendRoundsToTheNearestAndOddSidesSampleBetweenTexels) {
    struct Case {
        const char* name;
        IntSize size;
        std::vector<int> texels;
        IntSize wantSize;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"halves round up", {4, 1}, {100, 179, 174, 9}, {2, 1}, {140, 92}},
        // (37 + 255) / 2 → 146 and (149 + 196) / 2 → 173 (rounded up), then 160, not the plain mean 159.
        {"x blends first, then y", {2, 2}, {37, 255, 149, 196}, {1, 1}, {160}},
        {"a 3 x 3 keeps its centre", {3, 3}, {9, 9, 9, 9, 77, 9, 9, 9, 9}, {1, 1}, {77}},
        // Seven texels to three: the centres fall at 1.17, 3.5 and 5.83 texels, so
        // 171/256 of the way from texel 0 to 1, on texel 3, and 85/256 from 5 to 6.
        {"odd side", {1, 7}, {0, 200, 0, 60, 0, 0, 255}, {1, 3}, {134, 60, 85}},
        {"a single texel stays", {1, 1}, {42}, {1, 1}, {42}},
    };
    for (const Case& c : cases) {
        IntSize halved;
        const Pixels got = platform::HalveImage(Grey(c.texels), c.size, halved);
        EXPECT_EQ(halved, c.wantSize) << c.name;
        EXPECT_EQ(got, Grey(c.want)) << c.name;
    }
}

TEST(Mipmap, PixelsThatDoNotMatchTheSizeGiveNothing) {
    IntSize halved;
    EXPECT_TRUE(platform::HalveImage(Grey({1, 2, 3}), IntSize{2, 2}, halved).empty());
    EXPECT_EQ(halved, (IntSize{0, 0}));
    EXPECT_TRUE(platform::HalveImage(Pixels{}, IntSize{0, 4}, halved).empty());
}

// The show's references were drawn with the driver making the levels; for sides
// that halve exactly (and for the sizes of the show's images) the CPU's levels
// are the same bytes.
TEST(Mipmap, SameLevelsAsTheSoftwareDriverForTheShowsImageSizes) {
    platform::Device device;
    ASSERT_TRUE(platform::StartDevice(device, IntSize{4, 4})) << device.Error();
    if (device.RendererName().rfind("llvmpipe", 0) != 0) GTEST_SKIP() << "another driver filters in its own way";
    std::mt19937 random(7);
    for (const IntSize size :
         {IntSize{256, 64}, IntSize{512, 132}, IntSize{288, 288}, IntSize{64, 1}, IntSize{8, 32}}) {
        Pixels level(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
        for (std::uint8_t& byte : level) byte = static_cast<std::uint8_t>(random());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        IntSize levelSize = size;
        for (GLint n = 1; levelSize.width > 1 || levelSize.height > 1; ++n) {
            IntSize smaller;
            level = platform::HalveImage(level, levelSize, smaller);
            levelSize = smaller;
            Pixels driver(level.size());
            glGetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            ASSERT_EQ(level, driver) << size.width << " x " << size.height << ", level " << n;
        }
        glDeleteTextures(1, &texture);
    }
}

}  // namespace

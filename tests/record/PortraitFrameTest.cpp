// The portrait frame: the show's frame copied whole into the middle, the
// caption centred in the room above it, black everywhere else.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "record/PortraitFrame.hpp"

namespace {

std::size_t At(int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(PortraitSize.width) + static_cast<std::size_t>(x)) *
           4;
}

TEST(PortraitFrame, KeepsTheShowsProportionsInAFrameEveryEncoderTakes) {
    // 720 / 542 against 810 / 610: within the rounding of one pixel of height.
    EXPECT_NEAR(static_cast<double>(PortraitShowSize.width) / ShowClientSize.width * ShowClientSize.height,
                PortraitShowSize.height, 0.5);
    EXPECT_EQ(PortraitSize.width % 2 + PortraitSize.height % 2, 0) << "4:2:0 video needs even sides";
    EXPECT_EQ(PortraitShowTop * 2 + PortraitShowSize.height, PortraitSize.height);
}

TEST(PortraitFrame, PutsTheShowInTheMiddleAndTheCaptionAboveIt) {
    // A caption of 100 x 20 pixels, half covered; a show frame whose every pixel says where it is.
    CaptionPicture caption;
    caption.size = IntSize{100, 20};
    caption.rgba.assign(100 * 20 * 4, 255);
    for (std::size_t i = 3; i < caption.rgba.size(); i += 4) caption.rgba[i] = 128;
    std::vector<std::uint8_t> show(static_cast<std::size_t>(PortraitShowSize.width) * PortraitShowSize.height * 4);
    for (int y = 0; y < PortraitShowSize.height; ++y)
        for (int x = 0; x < PortraitShowSize.width; ++x) {
            std::uint8_t* p = &show[(static_cast<std::size_t>(y) * PortraitShowSize.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }

    const std::vector<std::uint8_t> frame = TPortraitFrame(caption).Compose(show);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(PortraitSize.width) * PortraitSize.height * 4);
    const int captionLeft = (PortraitSize.width - 100) / 2, captionTop = (PortraitShowTop - 20) / 2;
    for (int y = 0; y < PortraitSize.height; ++y)
        for (int x = 0; x < PortraitSize.width; ++x) {
            const std::uint8_t* p = &frame[At(x, y)];
            ASSERT_EQ(p[3], 255) << x << "," << y;
            std::array<int, 3> want{0, 0, 0};
            if (y >= PortraitShowTop && y < PortraitShowTop + PortraitShowSize.height) {
                want = {x & 0xFF, (y - PortraitShowTop) & 0xFF, 7};
            } else if (x >= captionLeft && x < captionLeft + 100 && y >= captionTop && y < captionTop + 20) {
                want = {128, 128, 128};  // white at half coverage over black
            }
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), want) << x << "," << y;
        }
}

}  // namespace

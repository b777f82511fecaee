// The logo's lettering: the show's own GLIMMERAX comes out exactly as the
// program carries it; any other name, in any script, stands in the same box,
// upright (never stretched more than GLIMMERAX), centred, and is refused once
// its letters would have to shrink below half the box's height.
#include <gtest/gtest.h>

#include <memory>

#include "greeting/FaceSet.hpp"
#include "greeting/Lettering.hpp"
#include "greeting/TextCheck.hpp"
#include "greeting/UpperCase.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "show/LogoBitmap.hpp"

namespace {

struct Lettering : testing::Test {
    FaceSet faces{FaceSet::InSystemFolders()};
    // The name's capitals laid out and lettered; false with `error` as LetterLogo gives it.
    bool TryLetter(std::u32string_view name, LogoPicture& picture, LetteringFit& fit, std::string& error) {
        const std::u32string capitals = UpperCase(name);
        TextLine line;
        LayoutFailure failure;
        EXPECT_TRUE(faces.SetPixelSize(kLetteringPixels));
        EXPECT_TRUE(LayOutParagraph(faces, capitals,
                                    platform::ParagraphDirection(capitals, platform::TextDirection::LeftToRight), line,
                                    failure))
            << failure.character << " " << failure.missingFace;
        return LetterLogo(faces, line, picture, fit, error);
    }
    LetteringFit Letter(std::u32string_view name, LogoPicture& picture) {
        LetteringFit fit;
        std::string error;
        EXPECT_TRUE(TryLetter(name, picture, fit, error)) << error;
        return fit;
    }
};

// The black pixels' bounds, both ends included.
struct Bounds {
    int left = kLogoSize.width, top = kLogoSize.height, right = -1, bottom = -1;
};
Bounds BlackBounds(const LogoPicture& picture) {
    Bounds b;
    for (int y = 0; y < kLogoSize.height; ++y)
        for (int x = 0; x < kLogoSize.width; ++x)
            if (picture.Black(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Horizontal scale over vertical scale, as an exact fraction compared by cross-multiplying.
bool StretchedNoMoreThan(const LetteringFit& a, const LetteringFit& b) {
    return std::int64_t{a.width} * a.inkHeight * b.height * b.inkWidth <=
           std::int64_t{b.width} * b.inkHeight * a.height * a.inkWidth;
}

TEST_F(Lettering, TheShowsNameGivesTheBitmapTheProgramCarries) {
    LogoPicture picture;
    const LetteringFit fit = Letter(kShowLettering, picture);
    const std::vector<std::uint8_t> bmp = EncodeLogoBmp(picture);
    const std::span<const std::uint8_t> carried = LogoBitmapBytes();
    EXPECT_TRUE(std::equal(bmp.begin(), bmp.end(), carried.begin(), carried.end()));
    // It fills the box exactly.
    EXPECT_EQ(fit.left, kLetteringLeft);
    EXPECT_EQ(fit.width, kLetteringWidth);
    EXPECT_EQ(fit.top, kLetteringTop);
    EXPECT_EQ(fit.height, kLetteringHeight);
    const Bounds b = BlackBounds(picture);
    EXPECT_EQ(b.left, 12);
    EXPECT_EQ(b.right, 687);
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.bottom, 78);
}

TEST_F(Lettering, OtherNamesStandUprightCentredWithinTheBox) {
    LogoPicture show;
    const LetteringFit showFit = Letter(kShowLettering, show);
    for (const std::u32string_view name : {U"Ada", U"Zoë", U"Łukasz", U"Влада", U"Ζωή", U"Jo", U"Katarzyna Wiśniewska",
                                           U"李娜", U"ليلى", U"प्रिया", U"נועה", U"สมชาย", U"さくら", U"지민"}) {
        SCOPED_TRACE(EncodeUtf8(name));
        LogoPicture picture;
        const LetteringFit fit = Letter(name, picture);
        EXPECT_TRUE(StretchedNoMoreThan(fit, showFit)) << fit.width << "x" << fit.height;
        const Bounds b = BlackBounds(picture);
        EXPECT_GE(b.left, kLetteringLeft);
        EXPECT_LE(b.right, kLetteringRight);
        EXPECT_GE(b.top, kLetteringTop);
        EXPECT_LE(b.bottom, kLetteringBottom);
        // Centred: as much room left as right, top as bottom, to a pixel.
        EXPECT_LE(std::abs((b.left - kLetteringLeft) - (kLetteringRight - b.right)), 1);
        EXPECT_LE(std::abs((b.top - kLetteringTop) - (kLetteringBottom - b.bottom)), 1);
        EXPECT_GE(fit.height, kLegibleHeight);
    }
}

TEST_F(Lettering, AShortNameKeepsItsLettersShapeInsteadOfFillingTheWidth) {
    LogoPicture picture;
    const LetteringFit fit = Letter(U"Ada", picture);
    // Full height, and far narrower than the box: three upright capitals.
    EXPECT_EQ(fit.height, kLetteringHeight);
    EXPECT_LT(fit.width, kLetteringWidth / 2);
    const Bounds b = BlackBounds(picture);
    EXPECT_EQ(b.top, kLetteringTop);
    EXPECT_EQ(b.bottom, kLetteringBottom);
}

TEST_F(Lettering, ALongNameIsNarrowedUniformlyThenRefused) {
    LogoPicture picture;
    // Wider than the box at full height: narrowed, and so less tall, centred vertically.
    const LetteringFit narrowed = Letter(U"Katarzyna Wiśniewska", picture);
    EXPECT_EQ(narrowed.width, kLetteringWidth);
    EXPECT_LT(narrowed.height, kLetteringHeight);
    EXPECT_GE(narrowed.height, kLegibleHeight);

    LetteringFit fit;
    std::string error;
    // Thirteen of the widest capitals fit, fourteen do not.
    EXPECT_TRUE(TryLetter(U"MMMMMMMMMMMMM", picture, fit, error)) << error;
    EXPECT_FALSE(TryLetter(U"MMMMMMMMMMMMMM", picture, fit, error));
    EXPECT_EQ(error.rfind("is too long for the logo: its letters would be ", 0), 0u) << error;
    EXPECT_NE(error.find("less than the 37 that stay legible"), std::string::npos) << error;
}

TEST_F(Lettering, TheBitmapReadsBackAsTheShowReadsItsLogo) {
    LogoPicture picture;
    Letter(U"Łukasz", picture);
    const std::unique_ptr<platform::Bitmap> bitmap = platform::Bitmap::FromBmp(EncodeLogoBmp(picture));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), kLogoSize.width);
    ASSERT_EQ(bitmap->Height(), kLogoSize.height);
    for (int y = 0; y < kLogoSize.height; ++y)
        for (int x = 0; x < kLogoSize.width; ++x)
            ASSERT_EQ(bitmap->Pixel(x, y), picture.Black(x, y) ? 0 : 0x00FFFFFF) << x << "," << y;
}

}  // namespace

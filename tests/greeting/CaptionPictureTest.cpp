// The caption as a picture: white letters on a transparent ground, the picture
// as wide as asked and no taller than allowed, every line centred and none
// cut at the sides; letters shrink only where the lines would not fit.
#include <gtest/gtest.h>

#include <memory>

#include "greeting/CaptionPicture.hpp"
#include "greeting/FaceSet.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "tests/support/CaseNames.hpp"

namespace fs = std::filesystem;

namespace {

// Columns and rows holding ink (alpha above zero), both ends included.
struct Ink {
    int left = 0, right = -1, top = 0, bottom = -1;
};

Ink InkOf(const CaptionPicture& picture, int top, int bottom) {
    Ink ink{picture.size.width, -1, picture.size.height, -1};
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < picture.size.width; ++x)
            if (picture.rgba[(static_cast<std::size_t>(y) * picture.size.width + x) * 4 + 3] > 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// The bands of rows with ink, separated by empty rows: the lines, as drawn.
std::vector<Ink> Lines(const CaptionPicture& picture) {
    std::vector<Ink> lines;
    int start = -1;
    for (int y = 0; y <= picture.size.height; ++y) {
        const bool empty = y == picture.size.height || InkOf(picture, y, y).right < 0;
        if (!empty && start < 0) start = y;
        if (empty && start >= 0) {
            lines.push_back(InkOf(picture, start, y - 1));
            start = -1;
        }
    }
    return lines;
}

struct CaptionCase {
    const char* name;
    std::string text;
    int width;
    int maxHeight;
    std::size_t lines;  // as drawn
    bool shrunk;        // letters smaller than a twelfth of the width
    friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }
};

class Caption : public testing::TestWithParam<CaptionCase> {
protected:
    FaceSet faces_{FaceSet::InSystemFolders()};
};

TEST_P(Caption, IsCentredLinesWithinItsBox) {
    const CaptionCase& c = GetParam();
    CaptionPicture picture;
    std::string error;
    ASSERT_TRUE(DrawCaption(faces_, c.text, c.width, c.maxHeight, picture, error)) << error;
    ASSERT_EQ(picture.size.width, c.width);
    ASSERT_LE(picture.size.height, c.maxHeight);
    ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.size.width) * picture.size.height * 4);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        ASSERT_EQ(picture.rgba[i], 255);
        ASSERT_EQ(picture.rgba[i + 1], 255);
        ASSERT_EQ(picture.rgba[i + 2], 255);
    }

    // What was drawn stays beside the test program when a case fails, to be looked at.
    const fs::path drawn = platform::ProgramFolder() / ("caption-" + std::string(c.name) + ".png");
    struct KeepWhenFailed {
        const fs::path& file;
        const CaptionPicture& picture;
        ~KeepWhenFailed() {
            if (testing::Test::HasFailure()) static_cast<void>(platform::EncodePng(file, picture.size, picture.rgba));
        }
    } keep{drawn, picture};
    const std::vector<Ink> lines = Lines(picture);
    ASSERT_EQ(lines.size(), c.lines);
    for (const Ink& line : lines) {
        // Neither side touches the edge (a cut letter would), and the margins
        // agree within the letters' side bearings (a sixth of an em).
        EXPECT_GT(line.left, 0);
        EXPECT_LT(line.right, c.width - 1);
        EXPECT_NEAR(line.left, c.width - 1 - line.right, c.width / 12 / 6) << "not centred";
    }
    // The letters' size: the first line's ink against the em asked for.
    const int em = c.width / 12;
    const int capitals = lines.front().bottom - lines.front().top + 1;
    if (c.shrunk) {
        EXPECT_LT(capitals, em * 3 / 4);
    } else {
        EXPECT_GE(capitals, em * 3 / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Caption,
    testing::Values(
        CaptionCase{"OneLine", "Happy Birthday!", 640, 300, 1, false},
        CaptionCase{"BrokenAtBlanks", "Happy Birthday Glimmerax, and many more!", 640, 300, 3, false},
        CaptionCase{"BlanksCollapse", "  Happy    Birthday  ", 640, 300, 1, false},
        CaptionCase{"LongWordBrokenBetweenLetters", std::string(40, 'W'), 640, 400, 4, false},
        CaptionCase{"ShrunkToFitTheHeight",
                    "Happy Birthday to the best friend anybody could wish for, with love from all of us", 640, 130, 3,
                    true},
        CaptionCase{"Accents", "Joyeux anniversaire Zoë, Ærøskøbing", 640, 300, 2, false},
        CaptionCase{
            "RightToLeft",
            "\u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F \u0633\u0639\u064A\u062F \u064A\u0627 \u0644\u064A\u0644\u0649",
            640, 300, 1, false},
        CaptionCase{"NoBlanksBrokenBetweenClusters",
                    "\u751F\u65E5\u5FEB\u4E50\u795D\u4F60\u5E78\u798F\u8EAB\u4F53\u5065\u5EB7\u4E07\u4E8B\u5982\u610F",
                    640, 300, 2, false}),
    testsupport::NameFromPrinted());

TEST_F(Caption, RefusesWhatItCannotDraw) {
    const struct {
        std::string text;
        int maxHeight;
        const char* errorPart;
    } cases[] = {
        {"Happy \xff Birthday", 300, "not UTF-8 (byte 7)"},
        {"Happy Birthday", kCaptionMinPixels / 2, "does not fit"},
        {"Happy \u0BA4\u0BAE", 300, "U+0BA4"},
    };
    for (const auto& c : cases) {
        CaptionPicture picture;
        std::string error;
        EXPECT_FALSE(DrawCaption(faces_, c.text, 640, c.maxHeight, picture, error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

}  // namespace

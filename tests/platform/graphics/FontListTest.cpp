// platform::FontList: fonts loaded from "archive | record" paths, failures that
// give -1 and add nothing, drawing on the list's canvas, and SplitArchivePath.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ImageList.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;
using platform::Canvas;
using platform::FontList;
using platform::Image;
using platform::ImageList;
using namespace testsupport;

namespace {

// A program folder holding media.asdb with a good descriptor and a few bad ones,
// and an image list holding the glyph page.
class FontListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteArchive(folder_ / "media.asdb",
                                 {{"font1.xml", ReadFile(FixturePath("fonts/small-font.xml"))},
                                  {"broken.xml", "<font><common lineHeight=\"20\"/><chars><char id=\"65\""},
                                  {"notafont.xml", "<xsettings><life min=\"1\"/></xsettings>"}}));
        images_.AddImage(std::make_unique<Image>("font1.image", IntSize{64, 32}, IntSize{},
                                                 std::vector<std::uint8_t>(64 * 32 * 4, 255), true));
    }

    ScratchFolder scratch_;
    const fs::path folder_ = scratch_.Path();
    ImageList images_;
    Canvas canvas_;
};

TEST_F(FontListTest, LoadsFromArchiveAndRecordWhateverTheBlanksAroundTheBar) {
    FontList fonts(images_, canvas_, folder_);
    const char* paths[] = {
        "media.asdb | font1.xml", "media.asdb|font1.xml", "  media.asdb \t|\t font1.xml  ",
        "media.asdb | FONT1.XML",  // record names ignore letter case
    };
    std::int32_t expected = 0;
    for (const char* path : paths) {
        EXPECT_EQ(fonts.LoadFont(path, "FONT1.image"), expected) << path;
        ASSERT_NE(fonts.FontAt(expected), nullptr) << path;
        EXPECT_EQ(fonts.FontAt(expected)->MeasureText(U"AV"), 19) << path;
        EXPECT_EQ(&fonts.FontAt(expected)->Page(), images_.FindImage("font1.image")) << path;
        ++expected;
    }
    EXPECT_EQ(fonts.Count(), 4);
}

TEST_F(FontListTest, FailuresGiveMinusOneAndAddNothing) {
    FontList fonts(images_, canvas_, folder_);
    const struct {
        const char* path;
        const char* image;
    } cases[] = {
        {"media.asdb font1.xml", "font1.image"},       // no bar
        {" | font1.xml", "font1.image"},               // no archive
        {"media.asdb |  ", "font1.image"},             // no record
        {"missing.asdb | font1.xml", "font1.image"},   // no such archive file
        {"media.asdb | missing.xml", "font1.image"},   // no such record
        {"media.asdb | broken.xml", "font1.image"},    // descriptor cut short
        {"media.asdb | notafont.xml", "font1.image"},  // some other document
        {"media.asdb | font1.xml", "font2.image"},     // page not in the image list
        {"media.asdb | font1.xml", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fonts.LoadFont(c.path, c.image), -1) << c.path << " / " << c.image;
    }
    EXPECT_EQ(fonts.Count(), 0);
    EXPECT_EQ(fonts.FontAt(0), nullptr);
    EXPECT_EQ(fonts.FontAt(-1), nullptr);
}

TEST_F(FontListTest, FontsDrawOnTheListsCanvas) {
    FontList fonts(images_, canvas_, folder_);
    ASSERT_EQ(fonts.LoadFont("media.asdb | font1.xml", "font1.image"), 0);
    fonts.FontAt(0)->DrawGradientText(Point2{0, 0}, U"AV", 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);
    EXPECT_EQ(canvas_.Batch().vertices.size(), 8u);
}

TEST(SplitArchivePathTest, SplitsAtTheFirstBar) {
    std::string_view archive, record;
    ASSERT_TRUE(platform::SplitArchivePath(" data/media.asdb|a|b ", archive, record));
    EXPECT_EQ(archive, "data/media.asdb");
    EXPECT_EQ(record, "a|b");
}

}  // namespace

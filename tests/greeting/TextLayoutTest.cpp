// The greeting's text layout: each cluster in the face made for its script
// (never split between faces), the CJK face by the greeting's language, right
// to left where the text says so, a greeting's lines in the direction of its
// first; what no face draws is named by its place. And the Chinese character
// sets the language rule reads are what the C library's converters say.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <map>
#include <set>

#include "greeting/FaceSet.hpp"
#include "greeting/GreetingFaces.hpp"
#include "greeting/HanCharacterSets.hpp"
#include "greeting/TextCheck.hpp"
#include "greeting/TextLayout.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

using platform::TextDirection;

struct Layout : testing::Test {
    FaceSet faces{FaceSet::InSystemFolders()};
    void SetUp() override { ASSERT_TRUE(faces.SetPixelSize(32)); }
    TextLine Lay(std::u32string_view text, TextDirection direction = TextDirection::LeftToRight) {
        TextLine line;
        LayoutFailure failure;
        EXPECT_TRUE(LayOutParagraph(faces, text, direction, CjkLanguageOf(text), line, failure))
            << "character " << failure.character << " " << failure.missingFace;
        return line;
    }
    std::string FaceName(const PlacedGlyph& glyph) const { return GreetingFaces()[faces.FaceOf(glyph.slot)].name; }
};

TEST_F(Layout, EachClusterIsDrawnWholeInTheFaceOfItsScript) {
    const struct {
        std::u32string text;
        const char* face;  // of every glyph
    } cases[] = {
        {U"Zoë", "DejaVu Sans Bold"},
        {U"\u0644\u064A\u0644\u0649", "Noto Sans Arabic Bold"},
        {U"\u05E0\u05D5\u05E2\u05D4", "Noto Sans Hebrew Bold"},
        {U"\u092A\u094D\u0930\u093F\u092F\u093E", "Noto Sans Devanagari Bold"},
        {U"\u0985\u09A8\u09BF\u0995", "Noto Sans Bengali Bold"},
        {U"\u0E2A\u0E38\u0E02\u0E2A\u0E31\u0E19\u0E15\u0E4C", "Noto Sans Thai Bold"},
        {U"\u674E\u5A1C", "Noto Sans CJK SC Bold"},
        {U"\u751F\u65E5\u5FEB\u6A02", "Noto Sans CJK TC Bold"},
        {U"\u3055\u304F\u3089", "Noto Sans CJK JP Bold"},
        {U"\uC9C0\uBBFC", "Noto Sans CJK KR Bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.text));
        const TextLine line = Lay(c.text);
        ASSERT_FALSE(line.glyphs.empty());
        for (const PlacedGlyph& glyph : line.glyphs) EXPECT_EQ(FaceName(glyph), c.face);
        EXPECT_GT(line.width, 0);
    }
    // Mixed: each part in its own face; the CJK face draws CJK characters only,
    // so the space and digits after the name are DejaVu's.
    const TextLine mixed = Lay(U"Hi \u674E\u5A1C 2025");
    std::map<std::string, int> faces;
    for (const PlacedGlyph& glyph : mixed.glyphs) ++faces[FaceName(glyph)];
    EXPECT_EQ(faces["Noto Sans CJK SC Bold"], 2) << "the name";
    EXPECT_EQ(faces["DejaVu Sans Bold"], 8) << "the rest";
}

TEST_F(Layout, MarksStayWithTheirLetter) {
    // x with a diaeresis has no precomposed character: one cluster, one face,
    // the mark over the x, which advances as far as an x.
    const TextLine line = Lay(U"x\u0308");
    const TextLine x = Lay(U"x");
    ASSERT_FALSE(line.glyphs.empty());
    for (const PlacedGlyph& glyph : line.glyphs) {
        EXPECT_EQ(glyph.slot, line.glyphs[0].slot);
        EXPECT_EQ(glyph.cluster, 0u);
    }
    EXPECT_EQ(line.width, x.width);
    // Thai: the vowel below and the tone mark above are placed, not set after their letter.
    const TextLine thai = Lay(U"\u0E2A\u0E38\u0E02");
    for (const PlacedGlyph& glyph : thai.glyphs) EXPECT_LT(glyph.x, thai.width);
    // Devanagari: the i-matra is drawn before the consonant it follows in the text.
    const TextLine hindi = Lay(U"\u0915\u093F");
    ASSERT_EQ(hindi.glyphs.size(), 2u);
    EXPECT_EQ(hindi.glyphs.front().cluster, 0u);
}

TEST_F(Layout, RightToLeftTextBeginsAtTheRight) {
    // ليلى: the first letter's glyph is the rightmost.
    const TextLine arabic = Lay(U"\u0644\u064A\u0644\u0649", TextDirection::RightToLeft);
    ASSERT_FALSE(arabic.glyphs.empty());
    const auto first = std::find_if(arabic.glyphs.begin(), arabic.glyphs.end(),
                                    [](const PlacedGlyph& g) { return g.cluster == 0; });
    ASSERT_NE(first, arabic.glyphs.end());
    for (const PlacedGlyph& glyph : arabic.glyphs) EXPECT_LE(glyph.x, first->x);
    // Latin inside a right-to-left paragraph keeps its own order: "ab" reads a then b.
    const TextLine mixed = Lay(U"\u05D0 ab \u05D1", TextDirection::RightToLeft);
    std::map<std::uint32_t, std::int32_t> xOfCluster;
    for (const PlacedGlyph& glyph : mixed.glyphs) xOfCluster[glyph.cluster] = glyph.x;
    EXPECT_LT(xOfCluster[2], xOfCluster[3]) << "a before b";
    EXPECT_GT(xOfCluster[0], xOfCluster[2]) << "the first Hebrew letter right of the Latin";
    EXPECT_LT(xOfCluster[5], xOfCluster[2]) << "the last left of it";
}

TEST_F(Layout, AGreetingReadsInTheDirectionOfItsFirstLine) {
    const std::u32string gap = U"   -   ";
    const std::u32string arabic = U"\u0639\u064A\u062F \u0645\u064A\u0644\u0627\u062F", latin = U"Happy day";
    const struct {
        std::vector<std::u32string> lines;
        TextDirection direction;
    } cases[] = {
        {{latin, arabic}, TextDirection::LeftToRight},
        {{arabic, latin}, TextDirection::RightToLeft},
    };
    for (const auto& c : cases) {
        TextLine line;
        LayoutFailure failure;
        std::size_t failedLine = 0;
        ASSERT_TRUE(LayOutGreetingText(faces, c.lines, gap, CjkLanguage::SimplifiedChinese, line, failure, failedLine));
        EXPECT_EQ(line.direction, c.direction);
        // The first line's glyphs stand at the reading side: left for a greeting read from the left.
        const std::uint32_t firstLineEnd = static_cast<std::uint32_t>(c.lines[0].size());
        std::int32_t firstMin = line.width, firstMax = 0, restMin = line.width, restMax = 0;
        for (const PlacedGlyph& glyph : line.glyphs) {
            const bool first = glyph.cluster < firstLineEnd;
            (first ? firstMin : restMin) = std::min(first ? firstMin : restMin, glyph.x);
            (first ? firstMax : restMax) = std::max(first ? firstMax : restMax, glyph.x);
        }
        if (c.direction == TextDirection::LeftToRight) {
            EXPECT_LT(firstMax, restMin);
        } else {
            EXPECT_GT(firstMin, restMax);
        }
        // The Latin line reads from its left either way: H before d.
        const std::uint32_t latinStart = c.lines[0] == latin ? 0
                                                             : firstLineEnd + static_cast<std::uint32_t>(gap.size());
        std::map<std::uint32_t, std::int32_t> x;
        for (const PlacedGlyph& glyph : line.glyphs) x[glyph.cluster] = glyph.x;
        EXPECT_LT(x[latinStart], x[latinStart + 8]);
    }
}

TEST_F(Layout, WhatNoFaceDrawsIsNamedByItsPlace) {
    const struct {
        std::u32string text;
        std::size_t character;
    } cases[] = {
        {U"Hi \u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", 3},  // Tamil: no face of the greeting's has it
        {U"Ada \U0001F382", 4},                     // an emoji DejaVu lacks (it has the faces of U+1F600...)
        {U"\U0001D11E", 0},                         // a musical symbol
    };
    for (const auto& c : cases) {
        TextLine line;
        LayoutFailure failure;
        EXPECT_FALSE(LayOutParagraph(faces, c.text, TextDirection::LeftToRight, CjkLanguageOf(c.text), line, failure));
        EXPECT_EQ(failure.character, c.character) << EncodeUtf8(c.text);
        EXPECT_EQ(failure.missingFace, "") << "every face is installed";
    }
}

TEST_F(Layout, AMissingFaceIsNamedWithItsPackage) {
    // Faces looked for in a folder that has none of them.
    FaceSet nowhere(FaceSet::InFolder("/nonexistent"));
    ASSERT_TRUE(nowhere.SetPixelSize(32));
    TextLine line;
    LayoutFailure failure;
    EXPECT_FALSE(LayOutParagraph(nowhere, U"\u0644\u064A", TextDirection::RightToLeft, line, failure));
    EXPECT_EQ(failure.character, 0u);
    EXPECT_EQ(failure.missingFace,
              "Noto Sans Arabic Bold is missing (/nonexistent/NotoSansArabic-Bold.ttf): install the package "
              "fonts-noto-core");
}

TEST(CjkLanguage, ToldFromTheGreetingsCharacters) {
    const struct {
        std::u32string text;
        CjkLanguage language;
    } cases[] = {
        {U"Ada", CjkLanguage::SimplifiedChinese},
        {U"\u674E\u5A1C", CjkLanguage::SimplifiedChinese},               // 李娜
        {U"\u751F\u65E5\u5FEB\u4E50", CjkLanguage::SimplifiedChinese},   // 生日快乐
        {U"\u751F\u65E5\u5FEB\u6A02", CjkLanguage::TraditionalChinese},  // 生日快樂
        {U"\u9673\u7F8E\u73B2", CjkLanguage::TraditionalChinese},        // 陳美玲
        {U"\u4F50\u85E4\u3055\u304F\u3089", CjkLanguage::Japanese},      // 佐藤さくら
        {U"\u30AB\u30BF\u30AB\u30CA", CjkLanguage::Japanese},
        {U"\uAE40\uC9C0\uBBFC \u91D1", CjkLanguage::Korean},
    };
    for (const auto& c : cases) EXPECT_EQ(CjkLanguageOf(c.text), c.language) << EncodeUtf8(c.text);
}

// Whether the C library converts the character into `charset`.
bool Converts(const char* charset, char32_t c) {
    iconv_t converter = iconv_open(charset, "UTF-32LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                  0};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t inLeft = 4, outLeft = sizeof out;
    const bool converted = iconv(converter, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    return converted;
}

TEST(HanCharacterSets, AreWhatTheCLibrarysConvertersHold) {
    std::size_t gb2312 = 0, big5 = 0;
    for (char32_t c = kHanSetFirst; c <= kHanSetLast; ++c) {
        ASSERT_EQ(InGb2312(c), Converts("GB2312", c)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(InBig5(c), Converts("BIG5", c)) << std::hex << static_cast<unsigned>(c);
        gb2312 += InGb2312(c);
        big5 += InBig5(c);
    }
    EXPECT_EQ(gb2312, 6763u);  // every hanzi of GB2312
    EXPECT_GT(big5, 13000u);
    EXPECT_FALSE(InGb2312(0x4DFF));
    EXPECT_FALSE(InBig5(0xA000));
}

}  // namespace

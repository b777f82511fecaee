// The greeting's bitmap font: by character it holds exactly the characters
// asked for, each with its glyph on the page, and the face's kerning among
// them; every text that today's greetings can hold is shaped exactly as that
// font draws it; a shaped text's font by glyph holds its glyphs and its places.
// The show's font reader loads both.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "greeting/FaceSet.hpp"
#include "greeting/FontAtlas.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/text/UnicodeText.hpp"
#include "platform/media/XmlReader.hpp"

namespace {

struct Atlas : testing::Test {
    FaceSet faces{FaceSet::InSystemFolders()};
    platform::TypeFace* face = nullptr;
    void SetUp() override {
        std::string error;
        const int slot = faces.SlotFor(kDejaVuFace, U' ', error);
        ASSERT_GE(slot, 0) << error;
        face = &faces.Face(slot);
    }
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(Atlas, HoldsExactlyTheCharactersOfItsTextWithTheirKerning) {
    const std::u32string text = U"Happy   Birthday   Łukasz   -   AVATAR   Влада   Ζωή";
    const std::u32string characters = CharactersOf(text);
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(BuildFontAtlas(*face, characters, atlas, error)) << error;
    EXPECT_EQ(atlas.glyphs, characters.size());

    // The descriptor's characters, read as any BMFont reader would.
    const std::unique_ptr<platform::XmlNode> root = platform::ParseXml(Bytes(atlas.descriptor));
    ASSERT_NE(root, nullptr);
    std::set<char32_t> listed;
    const platform::XmlNode* chars = platform::ChildNode(root.get(), "chars");
    for (std::int32_t i = 0; i < platform::ChildCount(chars); ++i) {
        listed.insert(static_cast<char32_t>(std::stoul(platform::AttributeText(platform::ChildAt(chars, i), "id"))));
    }
    EXPECT_EQ(listed, std::set<char32_t>(characters.begin(), characters.end()));

    platform::DecodedPng page;
    ASSERT_TRUE(platform::DecodePng(atlas.image, page));
    EXPECT_EQ(page.size, (IntSize{512, atlas.pageHeight}));
    const platform::Image image("font1.image", page.size, page.patternSize, page.rgba, false);
    platform::Canvas canvas;
    const std::unique_ptr<platform::Font> font = platform::Font::FromDescriptor(Bytes(atlas.descriptor), image, canvas);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->LineHeight(), atlas.lineHeight);
    for (const char32_t c : characters) {
        const platform::FontGlyph* glyph = font->FindGlyph(c);
        ASSERT_NE(glyph, nullptr) << CodePointName(c);
        EXPECT_GT(glyph->xadvance, 0) << CodePointName(c);
        if (c != U' ') {
            EXPECT_GT(glyph->width * glyph->height, 0) << CodePointName(c);
        }
    }
    EXPECT_EQ(font->FindGlyph(U'Q'), nullptr) << "no character beyond the text's";
    // "AV" and "VA" are kerned in the face; the pairs come along.
    EXPECT_GT(atlas.kernings, 0u);
    EXPECT_LT(font->Kerning(U'A', U'V'), 0);
    EXPECT_LT(font->Kerning(U'V', U'A'), 0);
    // The text's width is the sum of its advances and kerning, as the show scrolls it.
    std::int32_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        width += font->FindGlyph(text[i])->xadvance + (i > 0 ? font->Kerning(text[i - 1], text[i]) : 0);
    }
    EXPECT_EQ(font->MeasureText(text), width);
    EXPECT_GT(width, 0);
}

// The greeting's text, as the records maker lays it out.
TextLine LaidOut(FaceSet& faces, std::u32string_view text) {
    TextLine line;
    LayoutFailure failure;
    std::size_t failedLine = 0;
    EXPECT_TRUE(faces.SetPixelSize(kGreetingFontPixels));
    EXPECT_TRUE(
        LayOutGreetingText(faces, {std::u32string(text)}, U"   -   ", CjkLanguageOf(text), line, failure, failedLine))
        << failure.character;
    return line;
}

TEST_F(Atlas, LatinGreekAndCyrillicAreShapedAsTheFontByCharacterDrawsThem) {
    // Kerned pairs, accents, every case: the shaper's places are the face's own
    // advances and kerning pairs, so greetings of these scripts keep their records.
    for (const std::u32string_view text :
         {U"Happy Birthday Glimmerax", U"Launched on the 12th of May 2015 - ten years young today",
          U"AVATAR Wa To Ty LT Yo P. F, V. W; T: y. r, f, \"quoted\" 'single' (paren)",
          U"Zoë Łódź Ǆemal Ærø ŒUVRE Ĳssel Ŧŧ Ğğ Nguyễn", U"Ἀθῆναι ΑΥΤΟΝ Ζωή ΆΈΉ", U"Москва ТАВАТ Гагарин ЖЩЮЁ",
          U"fi fl ffi ffl office affluent", U"0123456789 !#$%&*+-/<=>?@[\\]^_`{|}~"}) {
        SCOPED_TRACE(EncodeUtf8(text));
        const TextLine line = LaidOut(faces, text);
        EXPECT_TRUE(DrawnPerCharacter(faces, *face, line, text));
    }
    for (const std::u32string_view text : {U"ليلى", U"प्रिया", U"李娜", U"Zoe\u0308x\u0308", U"นี้"}) {
        SCOPED_TRACE(EncodeUtf8(text));
        EXPECT_FALSE(DrawnPerCharacter(faces, *face, LaidOut(faces, text), text));
    }
}

TEST_F(Atlas, AShapedTextsFontHoldsItsGlyphsOnceAndEachPlace) {
    const std::u32string text = U"عيد ميلاد سعيد   -   Happy Birthday";
    const TextLine line = LaidOut(faces, text);
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(BuildShapedFontAtlas(faces, *face, line, text, atlas, error)) << error;
    EXPECT_LT(atlas.glyphs, line.glyphs.size()) << "repeated glyphs are on the page once";
    platform::DecodedPng page;
    ASSERT_TRUE(platform::DecodePng(atlas.image, page));
    EXPECT_EQ(page.size, (IntSize{512, atlas.pageHeight}));
    const platform::Image image("font1.image", page.size, page.patternSize, page.rgba, false);
    platform::Canvas canvas;
    const std::unique_ptr<platform::Font> font = platform::Font::FromDescriptor(Bytes(atlas.descriptor), image, canvas);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->LineHeight(), face->LineHeight());
    const platform::LaidOutText* laidOut = font->LaidOut(text);
    ASSERT_NE(laidOut, nullptr);
    EXPECT_TRUE(laidOut->rightToLeft) << "its first line is Arabic";
    EXPECT_EQ(laidOut->width, line.width);
    ASSERT_EQ(laidOut->placements.size(), line.glyphs.size());
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        EXPECT_EQ(laidOut->placements[i].x, line.glyphs[i].x) << i;
        EXPECT_EQ(laidOut->placements[i].y, line.glyphs[i].y) << i;
    }
    font->DrawGradientText(canvas, Point2{0, 0}, text, 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);
    EXPECT_GT(canvas.Batch().vertices.size(), 0u);
}

TEST_F(Atlas, AShapedFontOfManyGlyphsTakesAWiderPage) {
    // Every glyph of eight lines of distinct ideographs: too many for a page 512 wide and as tall.
    std::u32string text;
    for (char32_t c = 0x4E00; text.size() < 1200; c += 3) text += c;
    const TextLine line = LaidOut(faces, text);
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(BuildShapedFontAtlas(faces, *face, line, text, atlas, error)) << error;
    platform::DecodedPng page;
    ASSERT_TRUE(platform::DecodePng(atlas.image, page));
    EXPECT_GT(page.size.width, 512);
    EXPECT_LE(page.size.width, 2048);
    EXPECT_LE(page.size.height, page.size.width);
}

TEST_F(Atlas, TheShowsFontIsPrintableAscii) {
    EXPECT_EQ(PrintableAscii().size(), 95u);
    EXPECT_EQ(PrintableAscii().front(), U' ');
    EXPECT_EQ(PrintableAscii().back(), U'~');
    EXPECT_EQ(CharactersOf(U"banana"), U"abn");
}

}  // namespace

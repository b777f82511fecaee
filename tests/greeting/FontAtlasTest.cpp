// The greeting's bitmap font: it holds exactly the characters asked for, each
// with its glyph on the page, and the face's kerning among them, and the show's
// font list loads it.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "greeting/FontAtlas.hpp"
#include "greeting/TextCheck.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/media/XmlReader.hpp"

namespace {

struct Atlas : testing::Test {
    std::unique_ptr<platform::TypeFace> face;
    void SetUp() override {
        std::string error;
        face = platform::TypeFace::Open(kGreetingFaceFile, error);
        ASSERT_NE(face, nullptr) << error;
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

TEST_F(Atlas, TheShowsFontIsPrintableAscii) {
    EXPECT_EQ(PrintableAscii().size(), 95u);
    EXPECT_EQ(PrintableAscii().front(), U' ');
    EXPECT_EQ(PrintableAscii().back(), U'~');
    EXPECT_EQ(CharactersOf(U"banana"), U"abn");
}

}  // namespace

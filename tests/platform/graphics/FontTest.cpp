// platform::Font, the bitmap font: reading the descriptor and refusing those it
// cannot use (metrics that overflow, numbers out of range), measuring with kerning
// and missing characters, glyph quads with their gradient and opacity, the effect
// in force, a text laid out by glyph, and UTF-8 text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Image.hpp"
#include "tests/support/Files.hpp"

using platform::Canvas;
using platform::Font;
using platform::Image;

namespace {

std::string ReadFixture(const char* name) {
    return testsupport::ReadFile(testsupport::FixturePath(std::string("fonts/") + name));
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string WithoutKerning(std::string xml) {
    const auto from = xml.find("<kernings");
    const auto to = xml.find("</kernings>");
    xml.erase(from, to + std::string("</kernings>").size() - from);
    return xml;
}

std::string WithoutSpace(std::string xml) {
    const auto from = xml.find("<char id=\"32\"");
    xml.erase(from, xml.find("/>", from) + 2 - from);
    return xml;
}

class FontTest : public ::testing::Test {
protected:
    FontTest() : page_("page.image", IntSize{64, 32}, IntSize{}, std::vector<std::uint8_t>(64 * 32 * 4, 255), false) {}

    std::unique_ptr<Font> Load(const std::string& xml) { return Font::FromDescriptor(Bytes(xml), page_, canvas_); }

    Image page_;
    Canvas canvas_;
    const std::string descriptor_ = ReadFixture("small-font.xml");
};

TEST_F(FontTest, ReadsTheDescriptor) {
    const auto font = Load(descriptor_);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->LineHeight(), 20);
    const platform::FontGlyph* g = font->FindGlyph(U'g');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::vector<int>({g->x, g->y, g->width, g->height, g->xoffset, g->yoffset, g->xadvance}),
              std::vector<int>({24, 0, 8, 14, 1, 8, 9}));
    EXPECT_EQ(font->FindGlyph(U'B'), nullptr) << "a glyph of a page the font lacks is left out";
    EXPECT_EQ(font->Kerning(U'A', U'V'), -2);
    EXPECT_EQ(font->Kerning(U'V', U'A'), -3);
    EXPECT_EQ(font->Kerning(U'A', U'A'), 0);
}

TEST_F(FontTest, RefusesDescriptorsItCannotUse) {
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"not XML", "this is not a font"},
        {"truncated XML", descriptor_.substr(0, descriptor_.size() / 2)},
        {"another root", "<fonts><common lineHeight=\"20\"/><chars><char id=\"65\"/></chars></fonts>"},
        {"no common", "<font><chars><char id=\"65\" xadvance=\"3\"/></chars></font>"},
        {"zero line height", "<font><common lineHeight=\"0\"/><chars><char id=\"65\"/></chars></font>"},
        {"no chars", "<font><common lineHeight=\"20\"/></font>"},
        {"only bad char ids", "<font><common lineHeight=\"20\"/><chars><char id=\"-4\"/><char/></chars></font>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.xml), nullptr) << c.what;
}

// The descriptor with one attribute of the glyph A (id 65) set to `value`.
std::string WithAttributeOfA(std::string xml, const std::string& name, const std::string& value) {
    const auto glyph = xml.find("<char id=\"65\"");
    const auto from = xml.find(" " + name + "=\"", glyph) + name.size() + 3;
    xml.replace(from, xml.find('"', from) - from, value);
    return xml;
}

TEST_F(FontTest, GlyphMetricsThatOverflowTheirSumsAreRefused) {
    // Each one drew A with a signed overflow of its top plus its height (undefined
    // behaviour, which the sanitizer build stops at). The glyph is left out now:
    // A is a missing character, V beside it is untouched.
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"yoffset", "99999999999"},  // past 32 bits: once read as the largest int
        {"yoffset", "2147483647"},  {"yoffset", "0x7FFFFFFF"},
        {"yoffset", "2147483640"},  // in 32 bits, its sum with the height is not
        {"height", "2147483647"},   {"height", "4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const auto font = Load(WithAttributeOfA(descriptor_, c.name, c.value));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FindGlyph(U'A'), nullptr);
        ASSERT_NE(font->FindGlyph(U'V'), nullptr);
        canvas_.ClearBatch();
        font->DrawGradientText(canvas_, Point2{0, 0}, U"AVA", 0xFFFFFFFF, 0xFF000000, 1.0f);
        EXPECT_EQ(canvas_.Batch().vertices.size(), 4u) << "V alone is drawn";
        EXPECT_EQ(font->MeasureText(U"AVA"), 5 + 10 + 5);
    }
}

TEST_F(FontTest, NumbersOutsideWhatAFontCanHoldAreRefused) {
    const struct {
        const char* name;
        const char* value;
        bool kept;
    } glyphCases[] = {
        {"x", "65535", true},        {"x", "65536", false},         {"x", "-1", false},
        {"width", "0", true},        {"width", "-10", false},       {"height", "70000", false},
        {"xoffset", "-32768", true}, {"xoffset", "-32769", false},  {"yoffset", "32767", true},
        {"yoffset", "32768", false}, {"xadvance", "-40000", false}, {"xadvance", "4px", false},
        {"xadvance", " 11", false},  {"xadvance", "1e3", false},    {"xadvance", "", false},
        {"id", "1114112", false},    {"page", "256", false},
    };
    for (const auto& c : glyphCases) {
        const auto font = Load(WithAttributeOfA(descriptor_, c.name, c.value));
        ASSERT_NE(font, nullptr) << c.name << "=" << c.value;
        EXPECT_EQ(font->FindGlyph(U'A') != nullptr, c.kept) << c.name << "=" << c.value;
    }

    // A kerning amount out of range drops its pair only.
    std::string xml = descriptor_;
    xml.replace(xml.find("amount=\"-2\""), 11, "amount=\"-40000\"");
    const auto font = Load(xml);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Kerning(U'A', U'V'), 0);
    EXPECT_EQ(font->Kerning(U'V', U'A'), -3);

    // A line height out of range refuses the font.
    for (const char* height : {"65536", "99999999999", "-20", "20.5"}) {
        std::string bad = descriptor_;
        bad.replace(bad.find("lineHeight=\"20\""), 16, std::string("lineHeight=\"") + height + "\"");
        EXPECT_EQ(Load(bad), nullptr) << height;
    }
}

TEST_F(FontTest, MeasuresAdvancesKerningAndMissingCharacters) {
    const auto kerned = Load(descriptor_);
    const auto plain = Load(WithoutKerning(descriptor_));
    const auto spaceless = Load(WithoutSpace(descriptor_));
    ASSERT_TRUE(kerned && plain && spaceless);
    const struct {
        std::u32string text;
        int kerned, plain, spaceless;
    } cases[] = {
        {U"", 0, 0, 0},
        {U"A", 11, 11, 11},
        {U"AV", 19, 21, 19},
        {U"AVA", 27, 32, 27},
        {U"A A", 27, 27, 22},
        // A missing character takes a space's advance and breaks the kerning pair around it.
        {U"AxV", 26, 26, 21},
        {U"B", 5, 5, 0},
        {U"g'g", 22, 22, 22},
    };
    for (const auto& c : cases) {
        const std::string label(c.text.begin(), c.text.end());
        EXPECT_EQ(kerned->MeasureText(c.text), c.kerned) << label;
        EXPECT_EQ(plain->MeasureText(c.text), c.plain) << label;
        EXPECT_EQ(spaceless->MeasureText(c.text), c.spaceless) << label;
    }
}

TEST_F(FontTest, GlyphQuadsSitAtTheirOffsetsAndSampleTheirRectangles) {
    const auto font = Load(descriptor_);
    ASSERT_NE(font, nullptr);
    font->DrawGradientText(canvas_, Point2{100.5f, 50.0f}, U"AV xA", 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);

    const auto& batch = canvas_.Batch();
    ASSERT_EQ(batch.calls.size(), 1u);
    EXPECT_EQ(batch.calls[0].image, &page_);
    EXPECT_EQ(batch.calls[0].effect, EffectBlend);
    // Three quads: the space has no rectangle and x is not in the font.
    ASSERT_EQ(batch.vertices.size(), 12u);
    const struct {
        float left, top, right, bottom;
        float u0, v0, u1, v1;
    } expected[] = {
        // A at pen 100.5, offset (1, 4).
        {101.5f, 54, 111.5f, 66, 0, 0, 10 / 64.0f, 12 / 32.0f},
        // V: pen 100.5 + 11 - 2 (kerning), offset (0, 4).
        {109.5f, 54, 119.5f, 66, 12 / 64.0f, 0, 22 / 64.0f, 12 / 32.0f},
        // A after V, a space (5) and a missing x (5): 109.5 + 10 + 5 + 5, no kerning.
        {130.5f, 54, 140.5f, 66, 0, 0, 10 / 64.0f, 12 / 32.0f},
    };
    for (std::size_t q = 0; q < 3; ++q) {
        const auto* v = &batch.vertices[q * 4];
        const auto& e = expected[q];
        EXPECT_FLOAT_EQ(v[0].x, e.left) << q;
        EXPECT_FLOAT_EQ(v[0].y, e.top) << q;
        EXPECT_FLOAT_EQ(v[1].x, e.right) << q;
        EXPECT_FLOAT_EQ(v[1].y, e.top) << q;
        EXPECT_FLOAT_EQ(v[2].x, e.right) << q;
        EXPECT_FLOAT_EQ(v[2].y, e.bottom) << q;
        EXPECT_FLOAT_EQ(v[3].x, e.left) << q;
        EXPECT_FLOAT_EQ(v[3].y, e.bottom) << q;
        EXPECT_FLOAT_EQ(v[0].u, e.u0) << q;
        EXPECT_FLOAT_EQ(v[0].v, e.v0) << q;
        EXPECT_FLOAT_EQ(v[2].u, e.u1) << q;
        EXPECT_FLOAT_EQ(v[2].v, e.v1) << q;
    }
    // The text's measured width ends where the drawing's pen ends.
    EXPECT_EQ(font->MeasureText(U"AV xA"), 40);  // the pen ends at 140.5
}

TEST_F(FontTest, CornersTakeTheGradientAtTheGlyphsTopAndBottom) {
    const auto font = Load(descriptor_);
    ASSERT_NE(font, nullptr);
    // Red falls 200 → 0, green rises 100 → 200, blue rises 0 → 100 over the line height of 20.
    font->DrawGradientText(canvas_, Point2{0, 0}, U"A'g", 0xFFC86400, 0xFF00C864, 0.75f);
    const auto& v = canvas_.Batch().vertices;
    ASSERT_EQ(v.size(), 12u);
    const struct {
        const char* glyph;
        Colour top, bottom;
    } expected[] = {
        // rows 4..16 of 20: fractions 0.2 and 0.8
        {"A", 0xBFA07814, 0xBF28B450},
        // rows -2..3: the top clamps to the line's top colour, the bottom is at 0.15
        {"'", 0xBFC86400, 0xBFAA730F},
        // rows 8..22: 0.4, and the bottom clamps to the line's bottom colour
        {"g", 0xBF788C28, 0xBF00C864},
    };
    for (std::size_t q = 0; q < 3; ++q) {
        EXPECT_EQ(v[q * 4 + 0].colour, expected[q].top) << expected[q].glyph;
        EXPECT_EQ(v[q * 4 + 1].colour, expected[q].top) << expected[q].glyph;
        EXPECT_EQ(v[q * 4 + 2].colour, expected[q].bottom) << expected[q].glyph;
        EXPECT_EQ(v[q * 4 + 3].colour, expected[q].bottom) << expected[q].glyph;
    }
}

TEST_F(FontTest, OpacityBecomesTheCornerAlpha) {
    const auto font = Load(descriptor_);
    ASSERT_NE(font, nullptr);
    const struct {
        float opacity;
        unsigned alpha;
    } cases[] = {
        {0.75f, 191},
        {1.0f, 255},
        {0.0f, 0},
        {0.5f, 128},  // 127.5 rounds to the even 128
        {2.0f, 255},
        {-1.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto& c : cases) {
        canvas_.ClearBatch();
        // The greeting's colours: opaque at both ends.
        font->DrawGradientText(canvas_, Point2{0, 0}, U"AVAg'", 0xFFC742FE, 0xFF360243, c.opacity);
        const auto& v = canvas_.Batch().vertices;
        ASSERT_EQ(v.size(), 20u);
        for (const auto& vertex : v) EXPECT_EQ(AlphaOf(vertex.colour), c.alpha) << c.opacity;
    }
}

TEST_F(FontTest, BlendsWhateverEffectCameBefore) {
    const auto font = Load(descriptor_);
    ASSERT_NE(font, nullptr);
    canvas_.UseImagePattern(nullptr, 0);
    canvas_.DrawTexturedQuad(Quad{}, Colour4::Uniform(0xFFFFFFFF), EffectAdd);
    font->DrawGradientText(Point2{0, 0}, U"A", 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);  // the font's own canvas
    const auto& calls = canvas_.Batch().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].effect, EffectBlend);
    EXPECT_EQ(calls[1].image, &page_);
}

TEST_F(FontTest, ALaidOutTextIsMeasuredAndDrawnAtItsPlaces) {
    const auto font = Load(ReadFixture("laid-out-font.xml"));
    ASSERT_NE(font, nullptr) << "a font by glyph needs no <char>";
    const std::u32string text = U"\u05D0\u05D1!";
    const platform::LaidOutText* laidOut = font->LaidOut(text);
    ASSERT_NE(laidOut, nullptr);
    EXPECT_TRUE(laidOut->rightToLeft);
    EXPECT_EQ(font->MeasureText(text), 31);
    font->DrawGradientText(canvas_, Point2{100.5f, 50.0f}, text, 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);
    const auto& v = canvas_.Batch().vertices;
    // The three well-formed places; the others are left out.
    ASSERT_EQ(v.size(), 12u);
    const struct {
        float left, top, right, bottom;
    } expected[] = {
        {101.5f, 54, 111.5f, 66},  // glyph 0 at 0: its offset (1, 4)
        {106.5f, 46, 110.5f, 49},  // the mark at 8, 6 up: its offset (-2, 2)
        {116.5f, 54, 126.5f, 66},
    };
    for (std::size_t q = 0; q < 3; ++q) {
        EXPECT_FLOAT_EQ(v[q * 4].x, expected[q].left) << q;
        EXPECT_FLOAT_EQ(v[q * 4].y, expected[q].top) << q;
        EXPECT_FLOAT_EQ(v[q * 4 + 2].x, expected[q].right) << q;
        EXPECT_FLOAT_EQ(v[q * 4 + 2].y, expected[q].bottom) << q;
    }
    // Another text has no laid-out form, and this font no glyph per character.
    EXPECT_EQ(font->LaidOut(U"\u05D0"), nullptr);
    EXPECT_EQ(font->MeasureText(U"\u05D0"), 0);
    canvas_.ClearBatch();
    font->DrawGradientText(canvas_, Point2{0, 0}, U"\u05D0\u05D1", 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);
    EXPECT_TRUE(canvas_.Batch().vertices.empty());
}

TEST_F(FontTest, ALaidOutTextWithoutItsWidthOrValueIsNoFont) {
    std::string xml = ReadFixture("laid-out-font.xml");
    for (const char* attribute : {" width=\"31\"", " value=\"&#x5D0;&#x5D1;!\""}) {
        std::string bad = xml;
        bad.erase(bad.find(attribute), std::string(attribute).size());
        EXPECT_EQ(Load(bad), nullptr) << attribute;
    }
}

TEST(InterpolateColourTest, ClampsTheFraction) {
    const struct {
        float fraction;
        Colour expected;
    } cases[] = {
        {0.0f, 0x10204080},  {1.0f, 0x90A0C000}, {0.5f, 0x50608040},
        {-3.0f, 0x10204080}, {7.0f, 0x90A0C000}, {std::numeric_limits<float>::quiet_NaN(), 0x10204080},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::InterpolateColour(0x10204080, 0x90A0C000, c.fraction), c.expected) << c.fraction;
}

TEST(WidenTextTest, DecodesUtf8AndReplacesMalformedBytes) {
    EXPECT_EQ(platform::WidenText("Happy   Birthday"), U"Happy   Birthday");
    EXPECT_EQ(platform::WidenText("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x82"), U"café € 🎂");
    // A stray continuation byte, a truncated sequence and an overlong slash.
    EXPECT_EQ(platform::WidenText("a\x80z"), U"a\uFFFDz");
    EXPECT_EQ(platform::WidenText("a\xE2\x82"), U"a\uFFFD\uFFFD");
    EXPECT_EQ(platform::WidenText("\xC0\xAF"), U"\uFFFD\uFFFD");
}

}  // namespace

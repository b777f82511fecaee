/*
 * Parses an XML font descriptor in the BMFont layout into a Font whose glyphs all lie on one page
 * image, then measures and draws text with it on a Canvas. FromDescriptor fills four tables:
 * glyphs by character code, glyphs by glyph number, whole texts laid out in advance, and kerning
 * pairs. A number outside the format's ranges drops only its element and does not fail the load.
 * MeasureText and DrawGradientText first look for a laid-out text equal to the whole string and
 * use its width and placements; otherwise they move a pen across the characters with Step and
 * Kerning. WidenText turns the descriptor's UTF-8 into the UTF-32 that these lookups compare.
 */
#include "platform/graphics/Font.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Numeric.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/ColourMath.hpp"

namespace platform {

namespace {

// The first code goes in the high 32 bits, so each ordered pair gets its own key: ('A','V') gives
// 0x0000004100000056, and ('V','A') gives a different key.
std::uint64_t PairKey(char32_t first, char32_t second) {
    return (static_cast<std::uint64_t>(first) << 32) | static_cast<std::uint64_t>(second);
}

// The ranges of the descriptor's numbers: what the fields of the BMFont binary
// form hold, and the character codes of Unicode. A value outside them is no
// metric of any font.
struct Range {
    std::int64_t min, max;
};
constexpr Range kCode{0, 0x10FFFF};
constexpr Range kPage{0, 255};
constexpr Range kPagePixels{0, 65535};            // x, y, width, height, lineHeight
constexpr Range kPixelOffset{-32768, 32767};      // xoffset, yoffset, xadvance, kerning amount
constexpr Range kLinePlace{-(1 << 24), 1 << 24};  // places on a laid-out line, its width
constexpr Range kGlyphNumber{0, 65535};
// Reading stops once a <text> has this many placements, and any later groups are ignored.
constexpr std::size_t kMaxPlacements = 65536;

// The attribute as a whole decimal number within `range`; `fallback` when the
// attribute is missing. None for any other text: no number, a number with
// anything around it, or a number out of range.
std::optional<std::int32_t> ReadNumber(const pugi::xml_node element, const char* name, Range range,
                                       std::int32_t fallback = 0) {
    // The fallback is returned without a range check, so callers pass -1 to tell a missing id
    // apart from a present one.
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) return fallback;
    const std::string_view text = attribute.value();
    std::int64_t value = 0;
    // from_chars takes a leading minus but no plus sign or spaces, so "+5" and " 5" give none. A
    // value too large for int64 fails here as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < range.min || value > range.max) return std::nullopt;
    // Every Range above lies within int32, so the cast keeps the value.
    return static_cast<std::int32_t>(value);
}

// The glyph of a <char>, or none when one of its numbers is no font's metric:
// such a glyph is left out, as if the descriptor did not have it.
std::optional<FontGlyph> ReadGlyph(const pugi::xml_node c) {
    const auto x = ReadNumber(c, "x", kPagePixels), y = ReadNumber(c, "y", kPagePixels);
    const auto width = ReadNumber(c, "width", kPagePixels), height = ReadNumber(c, "height", kPagePixels);
    const auto xoffset = ReadNumber(c, "xoffset", kPixelOffset), yoffset = ReadNumber(c, "yoffset", kPixelOffset);
    const auto xadvance = ReadNumber(c, "xadvance", kPixelOffset);
    // All seven numbers must read. A missing one counts as 0, so a <char> with only an id becomes
    // a zero-size glyph with zero advance.
    if (!x || !y || !width || !height || !xoffset || !yoffset || !xadvance) return std::nullopt;
    return FontGlyph{*x, *y, *width, *height, *xoffset, *yoffset, *xadvance};
}

// The places of a laid-out <text>: "glyph,x,y" groups apart by white space.
// Groups of other forms or numbers, or of glyphs not in `glyphs`, are left out.
std::vector<LaidOutText::Placement> ReadPlacements(std::string_view text,
                                                   const std::unordered_map<std::uint32_t, FontGlyph>& glyphs) {
    std::vector<LaidOutText::Placement> placements;
    const auto number = [](std::string_view field, Range range, std::int64_t& value) {
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc() && end == field.data() + field.size() && value >= range.min && value <= range.max;
    };
    std::size_t at = 0;
    while (at < text.size() && placements.size() < kMaxPlacements) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) break;
        // find_first_of gives npos at the end of the text; min turns that into text.size().
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        const std::string_view group = text.substr(at, end - at);
        at = end;
        // "12,-3,40" reads as glyph 12, x -3, y 40. A group with a third comma, such as "1,2,3,4",
        // puts "3,4" into y, which fails to parse, so the group is dropped.
        const std::size_t comma1 = group.find(','), comma2 = group.find(',', comma1 + 1);
        if (comma1 == std::string_view::npos || comma2 == std::string_view::npos) continue;
        std::int64_t glyph = 0, x = 0, y = 0;
        if (!number(group.substr(0, comma1), kGlyphNumber, glyph) ||
            !number(group.substr(comma1 + 1, comma2 - comma1 - 1), kLinePlace, x) ||
            !number(group.substr(comma2 + 1), kLinePlace, y) || !glyphs.contains(static_cast<std::uint32_t>(glyph))) {
            continue;
        }
        placements.push_back(
            {static_cast<std::uint32_t>(glyph), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return placements;
}

}  // namespace

std::unique_ptr<Font> Font::FromDescriptor(std::span<const std::uint8_t> descriptor, const Image& page,
                                           Canvas& canvas) {
    pugi::xml_document document;
    // An empty buffer or text that does not parse as XML gives no font.
    if (descriptor.empty() || !document.load_buffer(descriptor.data(), descriptor.size())) return nullptr;
    const pugi::xml_node root = document.child("font");
    if (!root) return nullptr;

    std::unique_ptr<Font> font(new Font(page, canvas));
    const std::optional<std::int32_t> lineHeight = ReadNumber(root.child("common"), "lineHeight", kPagePixels);
    // A missing <common> or lineHeight reads as 0 and is rejected. DrawGlyph divides by this
    // height.
    if (!lineHeight || *lineHeight <= 0) return nullptr;
    font->lineHeight_ = *lineHeight;

    for (const pugi::xml_node c : root.child("chars").children("char")) {
        const std::optional<std::int32_t> id = ReadNumber(c, "id", kCode, -1);
        // A missing id reads as -1 and is skipped. A missing page reads as 0; an unreadable page
        // gives none, which also differs from 0. Only page 0 is kept because the font has one page
        // image. A repeated id replaces the earlier glyph.
        if (!id || *id < 0 || ReadNumber(c, "page", kPage) != 0) continue;
        if (const std::optional<FontGlyph> glyph = ReadGlyph(c)) font->glyphs_[static_cast<char32_t>(*id)] = *glyph;
    }
    for (const pugi::xml_node g : root.child("glyphs").children("glyph")) {
        // These glyphs are found by glyph number and serve only the placements of laid-out texts.
        const std::optional<std::int32_t> id = ReadNumber(g, "id", kGlyphNumber, -1);
        if (!id || *id < 0 || ReadNumber(g, "page", kPage) != 0) continue;
        if (const std::optional<FontGlyph> glyph = ReadGlyph(g))
            font->indexed_[static_cast<std::uint32_t>(*id)] = *glyph;
    }
    // Texts are read after <glyphs>, so indexed_ is complete when ReadPlacements checks against
    // it.
    for (const pugi::xml_node t : root.children("text")) {
        const std::optional<std::int32_t> width = ReadNumber(t, "width", kLinePlace);
        // The attribute itself is checked because a missing width would otherwise read as 0.
        if (!t.attribute("width") || !width || !t.attribute("value")) continue;
        LaidOutText text;
        text.text = WidenText(t.attribute("value").value());
        text.rightToLeft = std::string_view(t.attribute("direction").value()) == "rtl";
        text.width = *width;
        text.placements = ReadPlacements(t.child_value(), font->indexed_);
        font->laidOut_.push_back(std::move(text));
    }
    // A font needs character glyphs or at least one laid-out text.
    if (font->glyphs_.empty() && font->laidOut_.empty()) return nullptr;

    for (const pugi::xml_node k : root.child("kernings").children("kerning")) {
        const std::optional<std::int32_t> first = ReadNumber(k, "first", kCode, -1);
        const std::optional<std::int32_t> second = ReadNumber(k, "second", kCode, -1);
        const std::optional<std::int32_t> amount = ReadNumber(k, "amount", kPixelOffset);
        if (!first || !second || !amount || *first < 0 || *second < 0) continue;
        // A repeated pair replaces the earlier amount.
        font->kerning_[PairKey(static_cast<char32_t>(*first), static_cast<char32_t>(*second))] = *amount;
    }

    // A character without a glyph advances by the space's xadvance. Without a space glyph,
    // missingAdvance_ keeps the value it had when the font was built.
    if (const FontGlyph* space = font->FindGlyph(U' ')) font->missingAdvance_ = space->xadvance;
    return font;
}

const FontGlyph* Font::FindGlyph(char32_t c) const {
    const auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::int32_t Font::Kerning(char32_t first, char32_t second) const {
    // This return skips hashing when the font has no kerning.
    if (kerning_.empty()) return 0;
    const auto it = kerning_.find(PairKey(first, second));
    return it == kerning_.end() ? 0 : it->second;
}

// The advance is set even when no glyph is found, so a missing character still takes up room while
// drawing nothing.
const FontGlyph* Font::Step(char32_t c, std::int32_t& advance) const {
    const FontGlyph* glyph = FindGlyph(c);
    advance = glyph != nullptr ? glyph->xadvance : missingAdvance_;
    return glyph;
}

// The search is linear and matches whole strings only. When texts repeat, the first one in the
// descriptor wins.
const LaidOutText* Font::LaidOut(std::u32string_view text) const {
    for (const LaidOutText& laidOut : laidOut_)
        if (laidOut.text == text) return &laidOut;
    return nullptr;
}

std::int32_t Font::MeasureText(std::u32string_view text) const {
    if (const LaidOutText* laidOut = LaidOut(text)) return laidOut->width;
    // The sum is kept in 64 bits and clamped once at the end. For "AV" with advances 10 and 9 and
    // kerning -2, the width is 17.
    std::int64_t width = 0;
    const FontGlyph* previousGlyph = nullptr;
    char32_t previous = 0;
    for (const char32_t c : text) {
        std::int32_t advance = 0;
        const FontGlyph* glyph = Step(c, advance);
        // Kerning applies only between two characters that both have glyphs. A missing character
        // between them breaks the pair.
        if (glyph != nullptr && previousGlyph != nullptr) width += Kerning(previous, c);
        width += advance;
        previousGlyph = glyph;
        previous = c;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

void Font::DrawGradientText(Point2 position, std::u32string_view text, Colour top, Colour bottom, float opacity) const {
    DrawGradientText(*canvas_, position, text, top, bottom, opacity);
}

void Font::DrawGlyph(Canvas& canvas, const FontGlyph& glyph, float left, float top, float glyphTop, Colour topColour,
                     Colour bottomColour, std::int32_t alpha) const {
    // A zero-size glyph, such as a space, draws nothing; its advance is added by the caller.
    if (glyph.width <= 0 || glyph.height <= 0) return;
    const float lineHeight = static_cast<float>(lineHeight_);
    const float upper = top + glyphTop;
    const float right = left + static_cast<float>(glyph.width);
    const float lower = upper + static_cast<float>(glyph.height);
    // The gradient spans the line height, not the glyph. With lineHeight 20, yoffset 5 and height
    // 10, the top edge blends at 0.25 and the bottom edge at 0.75. Fractions outside 0 to 1 are
    // clamped by InterpolateColour.
    const Colour upperColour = ModulateAlpha(InterpolateColour(topColour, bottomColour, glyphTop / lineHeight), alpha);
    const Colour lowerColour = ModulateAlpha(
        InterpolateColour(topColour, bottomColour, (glyphTop + static_cast<float>(glyph.height)) / lineHeight), alpha);
    canvas.UseImageRegion(page_, static_cast<float>(glyph.x), static_cast<float>(glyph.y),
                          static_cast<float>(glyph.width), static_cast<float>(glyph.height));
    // The corners run top-left, top-right, bottom-right, bottom-left, so the first two vertices
    // take the upper colour and the last two take the lower colour.
    canvas.DrawTexturedQuad(
        Quad{{Point2{left, upper}, Point2{right, upper}, Point2{right, lower}, Point2{left, lower}}},
        Colour4{{upperColour, upperColour, lowerColour, lowerColour}}, EffectBlend);
}

void Font::DrawGradientText(Canvas& canvas, Point2 position, std::u32string_view text, Colour top, Colour bottom,
                            float opacity) const {
    // An opacity of 0.5 gives 127.5, which rounds half to even as 128. Values below 0 or above 1
    // clamp to 0 or 255.
    const std::int32_t alpha = std::clamp(RoundHalfEven(opacity * 255.0f), 0, 255);
    if (const LaidOutText* laidOut = LaidOut(text)) {
        for (const LaidOutText::Placement& placement : laidOut->placements) {
            const FontGlyph& glyph = indexed_.at(placement.glyph);
            // The placement and offset are added in 64 bits before the conversion to float, so
            // their sum cannot overflow int32.
            DrawGlyph(canvas, glyph, position.x + static_cast<float>(std::int64_t{placement.x} + glyph.xoffset),
                      position.y, static_cast<float>(std::int64_t{glyph.yoffset} + placement.y), top, bottom, alpha);
        }
        return;
    }
    float pen = position.x;
    const FontGlyph* previousGlyph = nullptr;
    char32_t previous = 0;
    for (const char32_t c : text) {
        std::int32_t advance = 0;
        const FontGlyph* glyph = Step(c, advance);
        if (glyph != nullptr && previousGlyph != nullptr) pen += static_cast<float>(Kerning(previous, c));
        if (glyph != nullptr) {
            DrawGlyph(canvas, *glyph, pen + static_cast<float>(glyph->xoffset), position.y,
                      static_cast<float>(glyph->yoffset), top, bottom, alpha);
        }
        pen += static_cast<float>(advance);
        previousGlyph = glyph;
        previous = c;
    }
}

Colour InterpolateColour(Colour from, Colour to, float fraction) {
    // The NaN check is needed because std::clamp passes NaN through unchanged, since every
    // comparison with it is false.
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    Colour result = 0;
    // All four bytes are blended, including alpha. Blending 0xFF toward 0x00 at 0.5 gives 127.5,
    // which becomes 0x80 in that byte.
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFFu);
        const float b = static_cast<float>((to >> shift) & 0xFFu);
        const auto channel = static_cast<Colour>(std::clamp(RoundHalfEven(a + (b - a) * f), 0, 255));
        result |= channel << shift;
    }
    return result;
}

std::size_t DecodeUtf8Sequence(std::string_view utf8, std::size_t at, char32_t& code) {
    // `at` must be below utf8.size(); this line reads the byte without a check.
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = 0;
    char32_t minimum = 0;
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up as the lead leaves length at 0,
    // which makes the sequence invalid.
    if (lead < 0x80) {
        length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    bool valid = length > 0 && at + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[at + k]);
        valid = (next & 0xC0) == 0x80;
        // Bits are gathered even after a bad byte. The code matters only when the sequence turns
        // out valid.
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, and gives 0. Surrogate
    // halves are rejected too.
    valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return valid ? length : 0;
}

std::u32string WidenText(std::string_view utf8) {
    std::u32string out;
    // UTF-32 never holds more characters than the UTF-8 has bytes, so one reserve covers the whole
    // loop.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8Sequence(utf8, i, code);
        // A bad sequence becomes U+FFFD and moves on by one byte, so the next byte gets its own
        // try: "A\xFFB" gives A, U+FFFD, B.
        out.push_back(length > 0 ? code : U'\uFFFD');
        i += length > 0 ? length : 1;
    }
    return out;
}

}  // namespace platform

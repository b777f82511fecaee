#include "platform/graphics/Font.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Numeric.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/ColourMath.hpp"

namespace platform {

namespace {

std::uint64_t PairKey(char32_t first, char32_t second) {
    return (static_cast<std::uint64_t>(first) << 32) | static_cast<std::uint64_t>(second);
}

// Character codes beyond Unicode cannot be characters of the font.
bool ValidCode(long long id) { return id >= 0 && id <= 0x10FFFF; }

}  // namespace

std::unique_ptr<Font> Font::FromDescriptor(std::span<const std::uint8_t> descriptor, const Image& page,
                                           Canvas& canvas) {
    pugi::xml_document document;
    if (descriptor.empty() || !document.load_buffer(descriptor.data(), descriptor.size())) return nullptr;
    const pugi::xml_node root = document.child("font");
    if (!root) return nullptr;

    std::unique_ptr<Font> font(new Font(page, canvas));
    font->lineHeight_ = root.child("common").attribute("lineHeight").as_int(0);
    if (font->lineHeight_ <= 0) return nullptr;

    for (const pugi::xml_node c : root.child("chars").children("char")) {
        const long long id = c.attribute("id").as_llong(-1);
        if (!ValidCode(id) || c.attribute("page").as_int(0) != 0) continue;
        FontGlyph g;
        g.x = c.attribute("x").as_int(0);
        g.y = c.attribute("y").as_int(0);
        g.width = std::max(0, c.attribute("width").as_int(0));
        g.height = std::max(0, c.attribute("height").as_int(0));
        g.xoffset = c.attribute("xoffset").as_int(0);
        g.yoffset = c.attribute("yoffset").as_int(0);
        g.xadvance = c.attribute("xadvance").as_int(0);
        font->glyphs_[static_cast<char32_t>(id)] = g;
    }
    if (font->glyphs_.empty()) return nullptr;

    for (const pugi::xml_node k : root.child("kernings").children("kerning")) {
        const long long first = k.attribute("first").as_llong(-1);
        const long long second = k.attribute("second").as_llong(-1);
        if (!ValidCode(first) || !ValidCode(second)) continue;
        font->kerning_[PairKey(static_cast<char32_t>(first), static_cast<char32_t>(second))] =
            k.attribute("amount").as_int(0);
    }

    if (const FontGlyph* space = font->FindGlyph(U' ')) font->missingAdvance_ = space->xadvance;
    return font;
}

const FontGlyph* Font::FindGlyph(char32_t c) const {
    const auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::int32_t Font::Kerning(char32_t first, char32_t second) const {
    if (kerning_.empty()) return 0;
    const auto it = kerning_.find(PairKey(first, second));
    return it == kerning_.end() ? 0 : it->second;
}

const FontGlyph* Font::Step(char32_t c, std::int32_t& advance) const {
    const FontGlyph* glyph = FindGlyph(c);
    advance = glyph != nullptr ? glyph->xadvance : missingAdvance_;
    return glyph;
}

std::int32_t Font::MeasureText(std::u32string_view text) const {
    std::int64_t width = 0;
    const FontGlyph* previousGlyph = nullptr;
    char32_t previous = 0;
    for (const char32_t c : text) {
        std::int32_t advance = 0;
        const FontGlyph* glyph = Step(c, advance);
        if (glyph != nullptr && previousGlyph != nullptr) width += Kerning(previous, c);
        width += advance;
        previousGlyph = glyph;
        previous = c;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

void Font::DrawGradientText(Point2 position, std::u32string_view text, Colour top, Colour bottom,
                            float opacity) const {
    DrawGradientText(*canvas_, position, text, top, bottom, opacity);
}

void Font::DrawGradientText(Canvas& canvas, Point2 position, std::u32string_view text, Colour top, Colour bottom,
                            float opacity) const {
    const std::int32_t alpha = std::clamp(RoundHalfEven(opacity * 255.0f), 0, 255);
    const float lineHeight = static_cast<float>(lineHeight_);
    float pen = position.x;
    const FontGlyph* previousGlyph = nullptr;
    char32_t previous = 0;
    for (const char32_t c : text) {
        std::int32_t advance = 0;
        const FontGlyph* glyph = Step(c, advance);
        if (glyph != nullptr && previousGlyph != nullptr) pen += static_cast<float>(Kerning(previous, c));
        if (glyph != nullptr && glyph->width > 0 && glyph->height > 0) {
            const float left = pen + static_cast<float>(glyph->xoffset);
            const float upper = position.y + static_cast<float>(glyph->yoffset);
            const float right = left + static_cast<float>(glyph->width);
            const float lower = upper + static_cast<float>(glyph->height);
            const Colour upperColour = ModulateAlpha(
                InterpolateColour(top, bottom, static_cast<float>(glyph->yoffset) / lineHeight), alpha);
            const Colour lowerColour = ModulateAlpha(
                InterpolateColour(top, bottom, static_cast<float>(glyph->yoffset + glyph->height) / lineHeight),
                alpha);
            canvas.UseImageRegion(page_, static_cast<float>(glyph->x), static_cast<float>(glyph->y),
                                  static_cast<float>(glyph->width), static_cast<float>(glyph->height));
            canvas.DrawTexturedQuad(Quad{{Point2{left, upper}, Point2{right, upper}, Point2{right, lower},
                                          Point2{left, lower}}},
                                    Colour4{{upperColour, upperColour, lowerColour, lowerColour}}, EffectBlend);
        }
        pen += static_cast<float>(advance);
        previousGlyph = glyph;
        previous = c;
    }
}

Colour InterpolateColour(Colour from, Colour to, float fraction) {
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    Colour result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFFu);
        const float b = static_cast<float>((to >> shift) & 0xFFu);
        const auto channel = static_cast<Colour>(std::clamp(RoundHalfEven(a + (b - a) * f), 0, 255));
        result |= channel << shift;
    }
    return result;
}

std::u32string WidenText(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.push_back(code);
            i += static_cast<std::size_t>(length);
        } else {
            out.push_back(U'\uFFFD');
            i += 1;
        }
    }
    return out;
}

}  // namespace platform

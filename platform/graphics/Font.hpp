#pragma once
// A bitmap font: glyph rectangles on one page image, read from a descriptor in
// the BMFont XML form, and one-line text drawn as textured quads with a
// vertical colour gradient.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

class Canvas;
class Image;

struct FontGlyph {
    // Rectangle on the page, in pixels.
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    // Where the rectangle goes relative to the pen at the top of the line.
    std::int32_t xoffset = 0, yoffset = 0;
    std::int32_t xadvance = 0;
};

// A text as the font's descriptor lays it out (shaped, in any direction):
// glyphs of the font's own numbering, each at its place on the line.
struct LaidOutText {
    struct Placement {
        std::uint32_t glyph = 0;    // of the descriptor's <glyphs>
        std::int32_t x = 0, y = 0;  // from the line's left end (its pen) and down from its top
    };
    std::u32string text;
    bool rightToLeft = false;
    std::int32_t width = 0;
    std::vector<Placement> placements;  // left to right
};

class Font {
public:
    // Reads the descriptor; none when it is not well-formed XML, has no <font>
    // root, no lineHeight of 1 to 65535 in <common>, and neither a usable <char>
    // nor a laid-out <text> with its <glyphs>. Glyphs of a page other than 0 are
    // left out: the font has one page, `page`. Numbers are whole decimals within
    // what the BMFont binary form holds: 0 to 65535 for positions and sizes on
    // the page, -32768 to 32767 for offsets, advances and kerning amounts, and
    // within ±2^24 for places on a laid-out line (at most 65536 of them). A
    // glyph, kerning pair or place with any other number, or a place of a glyph
    // the descriptor lacks, is left out, so no sum of a glyph's metrics can
    // overflow. The font draws on `canvas` unless told another; both are
    // referred to, not owned.
    static std::unique_ptr<Font> FromDescriptor(std::span<const std::uint8_t> descriptor, const Image& page,
                                                Canvas& canvas);

    // LineHeight and Page are read by the tests only.
    std::int32_t LineHeight() const { return lineHeight_; }
    const Image& Page() const { return *page_; }
    const FontGlyph* FindGlyph(char32_t c) const;
    // The kerning amount between two characters, 0 when the descriptor has none.
    std::int32_t Kerning(char32_t first, char32_t second) const;

    // The descriptor's laid-out form of `text`, when it has one for exactly that
    // text (docs/media-formats.md); the font then measures and draws it so.
    const LaidOutText* LaidOut(std::u32string_view text) const;

    // Width in pixels of one line: that of its laid-out form, or the sum of the
    // advances plus the kerning between neighbours. A character the font lacks
    // takes the advance of a space (none when the font has no space) and breaks
    // kerning on both of its sides.
    std::int32_t MeasureText(std::u32string_view text) const;

    // Draws one line from `position` (the line's top-left corner) to the right,
    // as laid out, or one glyph per character. Each glyph's top corners take the colour between `top` and `bottom` at
    // the glyph's top, its bottom corners the colour at its bottom, as fractions of the line height (clamped to 0..1);
    // then every corner's alpha is multiplied by round(opacity × 255), clamped to 0..255. Blended with EffectBlend.
    void DrawGradientText(Canvas& canvas, Point2 position, std::u32string_view text, Colour top, Colour bottom,
                          float opacity) const;
    // The same, on the font's own canvas.
    void DrawGradientText(Point2 position, std::u32string_view text, Colour top, Colour bottom, float opacity) const;

private:
    Font(const Image& page, Canvas& canvas) : page_(&page), canvas_(&canvas) {}

    // The glyph drawn for `c` and the advance it takes; a missing character has
    // no glyph and the advance of a space.
    const FontGlyph* Step(char32_t c, std::int32_t& advance) const;
    // One glyph's quad with its top at `top`, gradient and alpha as DrawGradientText says.
    void DrawGlyph(Canvas& canvas, const FontGlyph& glyph, float left, float top, float glyphTop, Colour topColour,
                   Colour bottomColour, std::int32_t alpha) const;

    const Image* page_;
    Canvas* canvas_;
    std::int32_t lineHeight_ = 0;
    std::unordered_map<char32_t, FontGlyph> glyphs_;
    std::unordered_map<std::uint64_t, std::int32_t> kerning_;
    std::unordered_map<std::uint32_t, FontGlyph> indexed_;  // <glyphs>, by the descriptor's numbering
    std::vector<LaidOutText> laidOut_;
    std::int32_t missingAdvance_ = 0;
};

// The colour at `fraction` (clamped to 0..1) of the way from `from` to `to`,
// each of the four channels interpolated and rounded to the nearest.
Colour InterpolateColour(Colour from, Colour to, float fraction);

// Decodes UTF-8; a malformed sequence becomes U+FFFD.
std::u32string WidenText(std::string_view utf8);
// The character of the UTF-8 sequence that starts at utf8[at], and the
// sequence's length in bytes; 0 for a malformed one (cut short, overlong, a
// surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8Sequence(std::string_view utf8, std::size_t at, char32_t& code);

}  // namespace platform

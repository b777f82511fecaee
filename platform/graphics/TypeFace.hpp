#pragma once
// A scalable font face read from a font file (TrueType, OpenType, a face of a
// collection), through FreeType, with HarfBuzz to shape text in it: set a pixel
// size, ask which characters it has, shape a run of text into positioned
// glyphs, render a glyph's anti-aliased coverage with its metrics. The
// greeting's lettering and its bitmap font are made with it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One rendered glyph. Lengths of the 26.6 kind are in 1/64 pixel, as FreeType gives them.
struct GlyphCoverage {
    std::int32_t width = 0, height = 0;  // of the coverage, in pixels
    std::int32_t left = 0;               // from the pen to the coverage's left edge
    std::int32_t top = 0;                // from the baseline up to the coverage's top row
    std::int32_t advance = 0;            // 26.6: how far the pen moves after the glyph
    std::vector<std::uint8_t> coverage;  // width × height, 0 (none) to 255 (full), rows top to bottom
};

// One glyph of a shaped run, in the run's visual order (left to right). All
// lengths 26.6. `advance` is what the shaper moves the pen by, `nominal` the
// glyph's own advance without the run's adjustments (kerning, mark placement):
// their difference is what the run adds.
struct ShapedGlyph {
    std::uint32_t glyph = 0;    // the face's glyph index
    std::uint32_t cluster = 0;  // index into the shaped text of the first character it draws
    std::int32_t advance = 0;
    std::int32_t nominal = 0;
    std::int32_t xOffset = 0, yOffset = 0;  // y upwards, as fonts measure
};

// How a run is shaped: its direction, its script (an ISO 15924 tag such as
// 'Arab', see platform/text/UnicodeText.hpp), its language (BCP 47, "" for
// none) and the optional ligatures switched off (the show sets Latin, Greek
// and Cyrillic without them, as it always has).
struct ShapeRequest {
    bool rightToLeft = false;
    std::uint32_t script = 0;
    std::string language;
    bool ligatures = true;
};

class TypeFace {
public:
    ~TypeFace();
    TypeFace(const TypeFace&) = delete;
    TypeFace& operator=(const TypeFace&) = delete;

    // Face `index` of the file (a collection holds several), hinted as its
    // makers meant (`hinted`) or with the outlines as they are; none, with
    // `error` telling why, when it cannot be opened.
    static std::unique_ptr<TypeFace> Open(const std::filesystem::path& file, std::string& error, int index = 0,
                                          bool hinted = true);

    // Scales the face to `pixels` per em; false when the face cannot take the size.
    [[nodiscard]] bool SetPixelSize(std::int32_t pixels);
    std::string FamilyName() const;
    // Of the current size, in whole pixels (hinted): above the baseline, below it
    // (positive), and from one baseline to the next.
    std::int32_t Ascender() const;
    std::int32_t Descender() const;
    std::int32_t LineHeight() const;

    // Whether the face draws the character (not its "missing glyph" box).
    bool HasGlyph(char32_t c) const;
    // The face's glyph for the character, 0 when it has none.
    std::uint32_t GlyphIndex(char32_t c) const;
    // The character rendered at the current size; false when it cannot be.
    [[nodiscard]] bool RenderGlyph(char32_t c, GlyphCoverage& out) const;
    // The glyph of that index rendered at the current size.
    [[nodiscard]] bool RenderGlyphIndex(std::uint32_t glyph, GlyphCoverage& out) const;
    // 26.6: what the face's kerning table adds between the two characters
    // (0 when it has no table or no pair).
    std::int32_t Kerning(char32_t left, char32_t right) const;

    // The characters text[begin, end) shaped at the current size, the rest of
    // `text` serving as context (joining across the run's ends), in visual order.
    std::vector<ShapedGlyph> Shape(std::u32string_view text, std::size_t begin, std::size_t end,
                                   const ShapeRequest& request) const;

private:
    struct Handles;
    explicit TypeFace(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace platform

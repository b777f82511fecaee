#pragma once
// A scalable font face read from a font file (TrueType, OpenType), through
// FreeType: set a pixel size, ask which characters it has, render a glyph's
// anti-aliased coverage with its metrics, and read the face's kerning. The
// greeting's lettering and its bitmap font are made with it. Builds without
// FreeType (the Windows package) do not compile it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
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

class TypeFace {
public:
    ~TypeFace();
    TypeFace(const TypeFace&) = delete;
    TypeFace& operator=(const TypeFace&) = delete;

    // The face of the file (the first in it), or none with `error` telling why.
    static std::unique_ptr<TypeFace> Open(const std::filesystem::path& file, std::string& error);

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
    // The character rendered at the current size; false when it cannot be.
    [[nodiscard]] bool RenderGlyph(char32_t c, GlyphCoverage& out) const;
    // 26.6: what the face's kerning table adds between the two characters
    // (0 when it has no table or no pair).
    std::int32_t Kerning(char32_t left, char32_t right) const;

private:
    struct Handles;
    explicit TypeFace(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace platform

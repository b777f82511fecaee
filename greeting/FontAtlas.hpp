#pragma once
// The greeting's bitmap font: a glyph page (the image record font1.image) and
// its descriptor in the BMFont XML form (font1.xml), rendered from a face at 32
// pixels for a given set of characters: white glyphs whose alpha is the
// anti-aliased coverage, two transparent pixels apart on a page 512 pixels
// wide, and the face's kerning pairs among them that are not zero at this size.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TypeFace;
}

// The face the greeting is drawn with, logo and text (Debian's fonts-dejavu-core).
inline constexpr const char* kGreetingFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kGreetingFaceName = "DejaVu Sans Bold";
inline constexpr int kGreetingFontPixels = 32;

struct FontAtlas {
    std::vector<std::uint8_t> image;  // font1.image: a PNG
    std::string descriptor;           // font1.xml
    std::size_t glyphs = 0;
    std::size_t kernings = 0;
    int lineHeight = 0;
    int pageHeight = 0;
};

// The characters of `text` once each, in ascending order: what its font needs.
std::u32string CharactersOf(std::u32string_view text);
// Printable ASCII, 32 to 126: the show's own font.
std::u32string PrintableAscii();

// Renders `characters` (ascending, each once) with `face`; false, with `error`
// naming the character, when one cannot be rendered or written.
[[nodiscard]] bool BuildFontAtlas(platform::TypeFace& face, std::u32string_view characters, FontAtlas& out,
                                  std::string& error);

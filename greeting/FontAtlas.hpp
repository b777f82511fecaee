#pragma once
// The greeting's bitmap font: a glyph page (the image record font1.image) and
// its descriptor in the BMFont XML form (font1.xml), rendered at 32 pixels:
// white glyphs whose alpha is the anti-aliased coverage, two transparent
// pixels apart. It comes in two forms (docs/media-formats.md):
// - by character: a face's glyphs for a set of characters, on a page 512
//   pixels wide, with the face's kerning pairs among them that are not zero at
//   this size. The show draws any text with it, one glyph per character: the
//   show's own font, and every greeting whose laid-out text is just that.
// - by glyph: the glyphs of one laid-out text (TextLayout.hpp), from any of the
//   greeting's faces, and the text itself, each glyph at its place: what a
//   greeting needs whose text is shaped (joined letters, marks, right to left).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/TextLayout.hpp"

class FaceSet;
namespace platform {
class TypeFace;
}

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

// The font by character: renders `characters` (ascending, each once) with
// `face`; false, with `error` naming the character, when one cannot be
// rendered or written.
[[nodiscard]] bool BuildFontAtlas(platform::TypeFace& face, std::u32string_view characters, FontAtlas& out,
                                  std::string& error);

// Whether `line`, `text` laid out with `faces` at kGreetingFontPixels, is
// exactly what the font by character of `face` (DejaVu's) draws for `text`: one
// glyph per character, DejaVu's own for it, placed by the face's advances and
// kerning pairs, left to right.
bool DrawnPerCharacter(const FaceSet& faces, const platform::TypeFace& face, const TextLine& line,
                       std::u32string_view text);

// The font by glyph for `text` laid out as `line` with `faces` at
// kGreetingFontPixels; the line's height and baseline are those of `metrics`
// (DejaVu's), so that every script sits on the show's own baseline.
[[nodiscard]] bool BuildShapedFontAtlas(const FaceSet& faces, const platform::TypeFace& metrics, const TextLine& line,
                                        std::u32string_view text, FontAtlas& out, std::string& error);

#pragma once
// Text laid out as readers of its script expect it: in the order of writing
// of each paragraph (the bidirectional algorithm), each cluster (a letter with
// its marks) in the first face that draws all of it (GreetingFaces.hpp), each
// run of one face, script and direction shaped whole, never split inside a
// cluster. What comes out is one line of placed glyphs, left to right, in
// whole pixels: the logo's lettering and the greeting's font are drawn from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/GreetingFaces.hpp"
#include "platform/text/Bidi.hpp"

class FaceSet;

struct PlacedGlyph {
    int slot = 0;               // the FaceSet's face file that draws it
    std::uint32_t glyph = 0;    // that face's glyph index
    std::int32_t x = 0;         // from the line's left end to the glyph's pen position
    std::int32_t y = 0;         // how far the shaper moves it down (marks above go up: negative)
    std::uint32_t cluster = 0;  // the first character of the text it draws

    bool operator==(const PlacedGlyph&) const = default;
};

struct TextLine {
    platform::TextDirection direction = platform::TextDirection::LeftToRight;
    std::vector<PlacedGlyph> glyphs;  // left to right
    std::int32_t width = 0;           // from the left end to the pen after the last glyph
};

// Why a text could not be laid out: the character no face draws (its index in
// the text), and, when a face that would draw it is missing from the
// machine, what is missing; or that slices of faces it needs have been asked
// for and are not there yet (FaceSet::InSlices), the rest being laid out as
// far as it could be.
struct LayoutFailure {
    std::size_t character = 0;
    std::string missingFace;
    bool pending = false;
};

// 26.6 lengths to whole pixels, halves up (as FreeType rounds its kerning).
constexpr std::int32_t RoundPixels(std::int32_t length26_6) { return (length26_6 + 32) >> 6; }

// One paragraph of `text` (normalised, one line) at the faces' current size,
// written in `direction` where its characters do not say otherwise, its Han,
// kana and Hangul in the face of `cjk`. False, with `failure`, when a cluster
// is in no face.
[[nodiscard]] bool LayOutParagraph(FaceSet& faces, std::u32string_view text, platform::TextDirection direction,
                                   CjkLanguage cjk, TextLine& out, LayoutFailure& failure);
// The same for a text without Han, kana or Hangul.
[[nodiscard]] bool LayOutParagraph(FaceSet& faces, std::u32string_view text, platform::TextDirection direction,
                                   TextLine& out, LayoutFailure& failure);

// The greeting's scrolling text: each line a paragraph of its own, in the
// direction its first letter sets, and the lines one after another, with
// `gap` between them, in the direction of the first line: the greeting reads
// from the left when its first line does, from the right otherwise. `lines`
// are the lines as they scroll (words already joined); clusters count from
// the start of the lines joined by `gap`. On failure, the character counts
// from the start of its line and `failedLine` is the line's index.
[[nodiscard]] bool LayOutGreetingText(FaceSet& faces, const std::vector<std::u32string>& lines, std::u32string_view gap,
                                      CjkLanguage cjk, TextLine& out, LayoutFailure& failure, std::size_t& failedLine);

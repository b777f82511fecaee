#pragma once
// The greeting's caption as a picture, written above the show in a portrait
// recording (record/): white letters on a transparent ground, laid out in the
// greeting's faces as its text is (TextLayout.hpp: any script, in its
// direction), in lines broken at blanks (or, in a word too long for a line,
// between its clusters) and centred.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.hpp"

class FaceSet;

// RGBA, rows top to bottom: white, with the letters' coverage as alpha.
struct CaptionPicture {
    IntSize size{0, 0};
    std::vector<std::uint8_t> rgba;
};

// The smallest letters a caption is drawn with, in pixels per em.
inline constexpr int kCaptionMinPixels = 12;

// `text` (UTF-8) drawn with `faces` into a picture `width` pixels wide and as
// tall as its lines, at most `maxHeight`: the letters are a twelfth of the
// width per em, or smaller where the lines would not fit the height otherwise.
// False, with `error` saying why in one line, for text that is not UTF-8, a
// character no face draws, or a text that does not fit even at kCaptionMinPixels.
[[nodiscard]] bool DrawCaption(FaceSet& faces, std::string_view text, int width, int maxHeight, CaptionPicture& out,
                               std::string& error);

#pragma once
// The greeting's caption as a picture, written above the show in a portrait
// recording (record/): white letters of a face on a transparent ground, in
// lines broken at blanks and centred. The whole layout of the text is the one
// function below, so that another layout can take its place alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {
class TypeFace;
}

// RGBA, rows top to bottom: white, with the letters' coverage as alpha.
struct CaptionPicture {
    IntSize size{0, 0};
    std::vector<std::uint8_t> rgba;
};

// The smallest letters a caption is drawn with, in pixels per em.
inline constexpr int kCaptionMinPixels = 12;

// `text` (UTF-8) drawn with `face` into a picture `width` pixels wide and as
// tall as its lines, at most `maxHeight`: the letters are a twelfth of the
// width per em, or smaller where the lines would not fit the height otherwise.
// A word wider than the picture is broken between its letters. False, with
// `error` saying why in one line, for text that is not UTF-8, a character the
// face cannot render, or a text that does not fit even at kCaptionMinPixels.
[[nodiscard]] bool DrawCaption(platform::TypeFace& face, std::string_view text, int width, int maxHeight,
                               CaptionPicture& out, std::string& error);

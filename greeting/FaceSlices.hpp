#pragma once
// The greeting's faces cut into slices: each face file stands for several
// slices, each drawing a range of characters, as the web page fetches them (a
// link fetches only the slices its characters need; tools/face_slices cuts
// them). A slice is also where a shaped run ends, wherever the faces come
// from: so text is shaped alike from whole faces and from their slices.
//
//   DejaVu Sans Bold         "a": Latin, Greek, Cyrillic, their marks and
//                            extensions, punctuation, currency, letterlike
//                            symbols (below U+0530, and U+1D00 to U+214F);
//                            the rest by blocks of 256 characters ("25" for
//                            U+2500 to U+25FF)
//   Noto Sans <script> Bold  "all": the whole face
//   Noto Sans CJK Bold       by sixteen characters ("4e0" for U+4E00 to
//                            U+4E0F), in the face of each language, of what
//                            that face draws: CJK symbols, punctuation and
//                            full-width forms, and the letters of its
//                            language (Han of the Unified Ideographs and their
//                            compatibility forms but in the Korean face, kana
//                            in the Japanese, Hangul in the Korean, bopomofo
//                            in the Chinese ones)
#include <cstddef>
#include <string>

#include "greeting/GreetingFaces.hpp"
#include "platform/text/FaceSubset.hpp"

// The slice of face `face` (an index of GreetingFaces()) that draws `c`, if
// the face has it; empty for a character the face is not meant to draw.
std::string SliceOf(std::size_t face, char32_t c);

// The file of a slice, as the page's faces folder holds it:
// "<face file's stem>.<face index>.<slice>.<extension>", such as
// "NotoSansCJK-Bold.2.4e0.otf"; a slice "all" is the face file itself.
std::string SliceFileName(std::size_t face, const std::string& slice);

// How the slices of a face are cut: without hinting for a face drawn
// unhinted, with its glyph numbers and kerning table kept for DejaVu.
platform::SubsetOptions SliceCutting(std::size_t face);

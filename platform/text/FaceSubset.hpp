#pragma once
// Faces cut down to some of their characters, with HarfBuzz's subsetter: the
// glyphs those characters need (with what shaping can turn them into), their
// outlines, hinting and layout tables as they were. The web page's build cuts
// the greeting's faces into slices with it (tools/face_slices).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Every character face `index` of `file` maps to a glyph, ascending; empty
// when the face cannot be read.
std::vector<char32_t> FaceCharacters(const std::filesystem::path& file, int index);

// How a face is cut.
struct SubsetOptions {
    // Its hinting left out, for a face drawn unhinted anyway.
    bool withoutHinting = false;
    // Its glyphs keep their numbers, and tables the subsetter does not know
    // are kept as they are: the kerning table FreeType reads (kern), which
    // names glyphs by number, stays true.
    bool keepGlyphNumbers = false;
};

// The face `index` of `file` with only `characters`, as the bytes of a face
// file of its own; false, with `error`, when the subsetter refuses.
[[nodiscard]] bool SubsetFace(const std::filesystem::path& file, int index, std::span<const char32_t> characters,
                              const SubsetOptions& options, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace platform

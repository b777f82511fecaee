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

// The face `index` of `file` with only `characters`, as the bytes of a face
// file of its own, without its hinting for a face drawn unhinted anyway
// (`withoutHinting`); false, with `error`, when the subsetter refuses.
[[nodiscard]] bool SubsetFace(const std::filesystem::path& file, int index, std::span<const char32_t> characters,
                              bool withoutHinting, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace platform

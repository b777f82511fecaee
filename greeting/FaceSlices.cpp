#include "greeting/FaceSlices.hpp"

#include <cstdio>
#include <filesystem>

namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// What a CJK face draws: its symbols, punctuation and full-width forms, and the
// letters of its language: Han (the Unified Ideographs and their compatibility
// forms) but in the Korean face, kana in the Japanese one, Hangul in the Korean
// one, bopomofo in the Chinese ones.
bool DrawnByCjkFace(std::size_t face, char32_t c) {
    if (In(c, 0x3000, 0x303F) || In(c, 0xFF00, 0xFFEF)) return true;
    const std::string_view name = GreetingFaces()[face].name;
    const bool korean = name.find(" KR ") != std::string_view::npos;
    const bool japanese = name.find(" JP ") != std::string_view::npos;
    if (korean) return In(c, 0xAC00, 0xD7AF) || In(c, 0x1100, 0x11FF) || In(c, 0x3130, 0x318F);
    if (In(c, 0x4E00, 0x9FFF) || In(c, 0xF900, 0xFAFF)) return true;
    if (japanese) return In(c, 0x3040, 0x30FF) || In(c, 0x31F0, 0x31FF);
    return In(c, 0x3100, 0x312F) || In(c, 0x31A0, 0x31BF);
}

}  // namespace

std::string SliceOf(std::size_t face, char32_t c) {
    switch (GreetingFaces()[face].slicing) {
        case FaceSlicing::ByScriptAndBlock:
            if (c < 0x0530 || (c >= 0x1D00 && c < 0x2150)) return "a";
            return Hex(static_cast<unsigned>(c >> 8));
        case FaceSlicing::BySixteen:
            return DrawnByCjkFace(face, c) ? Hex(static_cast<unsigned>(c >> 4)) : std::string();
        case FaceSlicing::Whole: break;
    }
    return "all";
}

std::string SliceFileName(std::size_t face, const std::string& slice) {
    const GreetingFace& f = GreetingFaces()[face];
    const std::filesystem::path file = f.file;
    if (slice == "all") return f.file;
    // A collection's face, cut out, is a face file of its own: OpenType with CFF outlines.
    const std::string extension = file.extension() == ".ttc" ? ".otf" : file.extension().string();
    return file.stem().string() + "." + std::to_string(f.index) + "." + slice + extension;
}

platform::SubsetOptions SliceCutting(std::size_t face) {
    const GreetingFace& f = GreetingFaces()[face];
    return platform::SubsetOptions{!f.hinted, f.slicing == FaceSlicing::ByScriptAndBlock};
}

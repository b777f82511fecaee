#include "greeting/FaceSlices.hpp"

#include <cstdio>
#include <filesystem>

namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

}  // namespace

std::string SliceOf(std::size_t face, char32_t c) {
    switch (GreetingFaces()[face].slicing) {
        case FaceSlicing::ByScriptAndBlock:
            if (c < 0x0530 || (c >= 0x1D00 && c < 0x2150)) return "a";
            return Hex(static_cast<unsigned>(c >> 8));
        case FaceSlicing::BySixteen: return Hex(static_cast<unsigned>(c >> 4));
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

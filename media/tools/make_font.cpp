// make_font <output folder> <media folder>
//
// Writes the greeting font: font1.image, a glyph page with white glyphs whose
// alpha is FreeType's anti-aliased coverage, and font1.xml, its descriptor in
// the BMFont XML form (greeting/FontAtlas). The glyphs are printable ASCII (32
// to 126) of DejaVu Sans Bold at 32 pixels, with the kerning pairs the face's
// kerning table gives; quorvane-greeting makes the same font for the
// characters of a greeting's own text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "greeting/FaceSet.hpp"
#include "greeting/FontAtlas.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_font <output folder> [media folder]\n");
        return 2;
    }
    const std::filesystem::path outFolder = argv[1];
    std::string error;
    FaceSet faces(FaceSet::InSystemFolders());
    const int dejaVu = faces.SlotFor(kDejaVuFace, U' ', error);
    FontAtlas atlas;
    if (dejaVu < 0 || !BuildFontAtlas(faces.Face(dejaVu), PrintableAscii(), atlas, error)) {
        std::fprintf(stderr, "make_font: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [name, bytes] : {std::pair{"font1.image", std::string(atlas.image.begin(), atlas.image.end())},
                                      std::pair{"font1.xml", atlas.descriptor}}) {
        std::ofstream out(outFolder / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    std::printf("font1: %zu glyphs, %zu kerning pairs, line height %d, page 512x%d\n", atlas.glyphs, atlas.kernings,
                atlas.lineHeight, atlas.pageHeight);
    return 0;
}

// make_logo <output folder> <media folder>
//
// Writes logo.bmp, the bitmap whose black pixels become the logo's particle
// emitters: 697 × 84 pixels, one bit per pixel, palette entry 0 white and entry
// 1 black, with "GLIMMERAX" in black capitals of DejaVu Sans Bold filling
// exactly columns 12 to 687 and rows 5 to 78 (greeting/Lettering). The build
// packs it into the archive as the show's logo record and compiles it into the
// program for an archive without one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "greeting/FaceSet.hpp"
#include "greeting/Lettering.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_logo <output folder> [media folder]\n");
        return 2;
    }
    std::string error = "DejaVu Sans Bold is missing: install the package fonts-dejavu-core";
    FaceSet faces(FaceSet::InSystemFolders());
    TextLine lettering;
    LayoutFailure failure;
    LogoPicture logo;
    LetteringFit fit;
    if (!faces.SetPixelSize(kLetteringPixels) ||
        !LayOutParagraph(faces, kShowLettering, platform::TextDirection::LeftToRight, lettering, failure) ||
        !LetterLogo(faces, lettering, logo, fit, error)) {
        std::fprintf(stderr, "make_logo: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bmp = EncodeLogoBmp(logo);
    const std::filesystem::path file = std::filesystem::path(argv[1]) / "logo.bmp";
    // An unchanged bitmap is left untouched, so the program that embeds it is not rebuilt.
    {
        std::ifstream old(file, std::ios::binary);
        const std::vector<std::uint8_t> previous((std::istreambuf_iterator<char>(old)),
                                                 std::istreambuf_iterator<char>());
        if (previous == bmp) return 0;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return 1;
    }
    return 0;
}

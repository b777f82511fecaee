// make_font <output folder> <media folder>
//
// Writes the greeting font: font1.image, a glyph page with white glyphs whose
// alpha is FreeType's anti-aliased coverage, and font1.xml, its descriptor in
// the BMFont XML form. The glyphs are printable ASCII (32 to 126) of DejaVu Sans
// Bold at 32 pixels, with the kerning pairs the face's kerning table gives.
// Glyphs sit two pixels apart on the page, so linear filtering never mixes
// one glyph into the next.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.hpp"
#include "platform/graphics/PngCodec.hpp"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kPixelSize = 32;
constexpr int kPageWidth = 512;
constexpr int kPadding = 2;
constexpr int kFirst = 32;
constexpr int kLast = 126;

struct Glyph {
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<std::uint8_t> coverage;  // width × height
};

struct Kerning {
    int first = 0, second = 0, amount = 0;
};

// FreeType handles, released on every way out.
struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryRelease>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceRelease>;

// The face at kPixelSize, or false after saying why.
bool OpenFace(LibraryHandle& library, FaceHandle& face) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) == 0) {
        library.reset(rawLibrary);
        FT_Face rawFace = nullptr;
        if (FT_New_Face(rawLibrary, kFontFile, 0, &rawFace) == 0) face.reset(rawFace);
    }
    if (!face) {
        std::fprintf(stderr, "cannot open %s (package fonts-dejavu-core)\n", kFontFile);
        return false;
    }
    if (FT_Set_Pixel_Sizes(face.get(), 0, kPixelSize) != 0) {
        std::fprintf(stderr, "cannot size the face\n");
        return false;
    }
    return true;
}

// Each character's coverage and metrics, in character order; false after saying
// which character did not render.
bool RenderGlyphs(FT_Face face, int ascender, std::vector<Glyph>& glyphs) {
    for (int code = kFirst; code <= kLast; ++code) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "cannot render character %d\n", code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph g;
        g.id = code;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.xoffset = slot->bitmap_left;
        g.yoffset = ascender - slot->bitmap_top;
        g.xadvance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<std::size_t>(g.width * g.height));
        for (int row = 0; row < g.height; ++row)
            for (int column = 0; column < g.width; ++column)
                g.coverage[static_cast<std::size_t>(row * g.width + column)] =
                    bitmap.buffer[row * bitmap.pitch + column];
        glyphs.push_back(std::move(g));
    }
    return true;
}

// Shelf packing, in character order; gives the page height.
int PackGlyphs(std::vector<Glyph>& glyphs) {
    int penX = kPadding, penY = kPadding, shelfHeight = 0;
    for (Glyph& g : glyphs) {
        if (g.width == 0 || g.height == 0) {
            g.width = g.height = 0;
            continue;
        }
        if (penX + g.width + kPadding > kPageWidth) {
            penX = kPadding;
            penY += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        g.x = penX;
        g.y = penY;
        penX += g.width + kPadding;
        shelfHeight = std::max(shelfHeight, g.height);
    }
    return penY + shelfHeight + kPadding;
}

// The glyph page as RGBA: white everywhere, so filtering at a glyph's rim fades
// its alpha, not its colour; the alpha is each glyph's coverage.
std::vector<std::uint8_t> DrawPage(const std::vector<Glyph>& glyphs, int pageHeight) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPageWidth * pageHeight) * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int column = 0; column < g.width; ++column)
                rgba[(static_cast<std::size_t>((g.y + row) * kPageWidth + g.x + column)) * 4 + 3] =
                    g.coverage[static_cast<std::size_t>(row * g.width + column)];
    return rgba;
}

// The face's kerning of every pair of the glyphs; pairs that round to nothing at
// this size are left out.
std::vector<Kerning> ReadKernings(FT_Face face, const std::vector<Glyph>& glyphs) {
    std::vector<Kerning> kernings;
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& left : glyphs)
            for (const Glyph& right : glyphs) {
                FT_Vector delta{};
                const FT_UInt l = FT_Get_Char_Index(face, static_cast<FT_ULong>(left.id));
                const FT_UInt r = FT_Get_Char_Index(face, static_cast<FT_ULong>(right.id));
                if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0) {
                    kernings.push_back(Kerning{left.id, right.id, static_cast<int>(delta.x >> 6)});
                }
            }
    }
    std::erase_if(kernings, [](const Kerning& k) { return k.amount == 0; });
    return kernings;
}

// The sizes of the page and of a line, as the descriptor states them.
struct PageMetrics {
    int lineHeight = 0;
    int ascender = 0;
    int pageHeight = 0;
};

// font1.xml in the BMFont XML form; false when it could not be written.
bool WriteDescriptor(const std::filesystem::path& path, const char* familyName, const PageMetrics& metrics,
                     const std::vector<Glyph>& glyphs, const std::vector<Kerning>& kernings) {
    std::ofstream xml(path, std::ios::binary);
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <info face=\"" << familyName << "\" size=\"" << kPixelSize
        << "\" bold=\"1\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\""
        << kPadding << "," << kPadding << "\"/>\n";
    xml << "  <common lineHeight=\"" << metrics.lineHeight << "\" base=\"" << metrics.ascender << "\" scaleW=\""
        << kPageWidth << "\" scaleH=\"" << metrics.pageHeight << "\" pages=\"1\" packed=\"0\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"font1.image\"/>\n  </pages>\n";
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <char id=\"" << g.id << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\"" << g.yoffset
            << "\" xadvance=\"" << g.xadvance << "\" page=\"0\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n";
    xml << "  <kernings count=\"" << kernings.size() << "\">\n";
    for (const Kerning& k : kernings) {
        xml << "    <kerning first=\"" << k.first << "\" second=\"" << k.second << "\" amount=\"" << k.amount
            << "\"/>\n";
    }
    xml << "  </kernings>\n</font>\n";
    xml.close();
    return static_cast<bool>(xml);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_font <output folder> [media folder]\n");
        return 2;
    }
    const std::filesystem::path outFolder = argv[1];

    LibraryHandle library;
    FaceHandle face;  // declared after its library, so released before it
    if (!OpenFace(library, face)) return 1;
    PageMetrics metrics;
    // Hinted metrics are whole pixels (26.6 values with a zero fraction).
    metrics.ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    metrics.lineHeight = static_cast<int>(face->size->metrics.height >> 6);

    std::vector<Glyph> glyphs;
    if (!RenderGlyphs(face.get(), metrics.ascender, glyphs)) return 1;
    metrics.pageHeight = PackGlyphs(glyphs);
    const std::vector<std::uint8_t> rgba = DrawPage(glyphs, metrics.pageHeight);
    const std::vector<Kerning> kernings = ReadKernings(face.get(), glyphs);

    if (!platform::EncodePng(outFolder / "font1.image", IntSize{kPageWidth, metrics.pageHeight}, rgba)) {
        std::fprintf(stderr, "cannot write font1.image\n");
        return 1;
    }
    if (!WriteDescriptor(outFolder / "font1.xml", face->family_name, metrics, glyphs, kernings)) {
        std::fprintf(stderr, "cannot write font1.xml\n");
        return 1;
    }
    std::printf("font1: %zu glyphs, %zu kerning pairs, line height %d, page %dx%d\n", glyphs.size(), kernings.size(),
                metrics.lineHeight, kPageWidth, metrics.pageHeight);
    return 0;
}

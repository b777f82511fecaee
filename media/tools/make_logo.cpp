// make_logo <output folder> <media folder>
//
// Writes logo.bmp, the bitmap whose black pixels become the logo's particle
// emitters: 697 × 84 pixels, one bit per pixel, palette entry 0 white and entry
// 1 black, with "GLIMMERAX" in black capitals of DejaVu Sans Bold. The lettering
// is rendered large, then scaled (and slightly stretched) so that its black
// pixels fill exactly columns 12 to 687 and rows 5 to 78: the leftmost black
// pixel is in column 12, the rightmost in 687, the topmost in row 5 and the
// bottommost in row 78. The program compiles the bitmap in; it is not packed
// into the archive.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Numeric.hpp"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kText = "GLIMMERAX";
constexpr int kWidth = 697;
constexpr int kHeight = 84;
constexpr int kLeft = 12, kRight = 687, kTop = 5, kBottom = 78;
constexpr int kRenderSize = 320;  // pixels per em of the large rendering
constexpr int kSubsamples = 8;    // per axis, per logo pixel

struct Grey {
    int width = 0, height = 0;
    std::vector<std::uint8_t> v;
    std::uint8_t At(int x, int y) const { return v[static_cast<std::size_t>(y * width + x)]; }
};

bool RenderText(Grey& out) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) {
        std::fprintf(stderr, "cannot open %s (package fonts-dejavu-core)\n", kFontFile);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kRenderSize);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-face->size->metrics.descender >> 6);
    out.height = ascender + descender;
    out.width = kRenderSize * 12;  // ample for nine capitals
    out.v.assign(static_cast<std::size_t>(out.width * out.height), 0);

    int pen = kRenderSize / 4;
    FT_UInt previous = 0;
    for (const char* c = kText; *c != '\0'; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(*c));
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            pen += static_cast<int>(delta.x >> 6);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot slot = face->glyph;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned column = 0; column < slot->bitmap.width; ++column) {
                const int x = pen + slot->bitmap_left + static_cast<int>(column);
                const int y = ascender - slot->bitmap_top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                auto& dst = out.v[static_cast<std::size_t>(y * out.width + x)];
                dst = std::max(dst, slot->bitmap.buffer[row * static_cast<unsigned>(slot->bitmap.pitch) + column]);
            }
        pen += static_cast<int>(slot->advance.x >> 6);
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// Row-major, top row first; true = black.
using Bits = std::vector<std::vector<bool>>;

Bits FitToBounds(const Grey& text) {
    // The lettering's box: pixels at least half covered.
    int x0 = text.width, x1 = -1, y0 = text.height, y1 = -1;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x)
            if (text.At(x, y) >= 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    const int targetW = kRight - kLeft + 1;
    const int targetH = kBottom - kTop + 1;
    const double sx = static_cast<double>(x1 - x0 + 1) / targetW;
    const double sy = static_cast<double>(y1 - y0 + 1) / targetH;

    // Each logo pixel takes the mean coverage of its area in the large rendering.
    std::vector<std::vector<double>> coverage(kHeight, std::vector<double>(kWidth, 0.0));
    for (int ty = 0; ty < targetH; ++ty)
        for (int tx = 0; tx < targetW; ++tx) {
            double sum = 0;
            for (int j = 0; j < kSubsamples; ++j)
                for (int i = 0; i < kSubsamples; ++i) {
                    const int x = x0 + SaturateToInt32((tx + (i + 0.5) / kSubsamples) * sx);
                    const int y = y0 + SaturateToInt32((ty + (j + 0.5) / kSubsamples) * sy);
                    sum += text.At(std::min(x, x1), std::min(y, y1));
                }
            coverage[kTop + ty][kLeft + tx] = sum / (kSubsamples * kSubsamples * 255.0);
        }

    Bits bits(kHeight, std::vector<bool>(kWidth, false));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) bits[y][x] = coverage[y][x] >= 0.5;

    // A round outline (the G) may leave an edge line of the box just under half
    // covered; its most covered pixel then goes black, so the lettering touches
    // all four bounds.
    const auto touchColumn = [&](int x) {
        int best = kTop;
        for (int y = kTop; y <= kBottom; ++y) {
            if (bits[y][x]) return;
            if (coverage[y][x] > coverage[best][x]) best = y;
        }
        bits[best][x] = true;
    };
    const auto touchRow = [&](int y) {
        int best = kLeft;
        for (int x = kLeft; x <= kRight; ++x) {
            if (bits[y][x]) return;
            if (coverage[y][x] > coverage[y][best]) best = x;
        }
        bits[y][best] = true;
    };
    touchColumn(kLeft);
    touchColumn(kRight);
    touchRow(kTop);
    touchRow(kBottom);
    return bits;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> EncodeBmp(const Bits& bits) {
    const std::uint32_t stride = ((kWidth + 31) / 32) * 4;  // rows padded to 32 bits
    const std::uint32_t pixelBytes = stride * kHeight;
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);  // header size
    PutLe(out, kWidth, 4);
    PutLe(out, kHeight, 4);  // positive: rows stored bottom to top
    PutLe(out, 1, 2);        // planes
    PutLe(out, 1, 2);        // bits per pixel
    PutLe(out, 0, 4);        // no compression
    PutLe(out, pixelBytes, 4);
    PutLe(out, 3780, 4);  // 96 pixels per inch
    PutLe(out, 3780, 4);
    PutLe(out, 2, 4);  // palette entries
    PutLe(out, 2, 4);
    PutLe(out, 0x00FFFFFF, 4);  // entry 0: white (blue, green, red, reserved)
    PutLe(out, 0x00000000, 4);  // entry 1: black
    for (int y = kHeight - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < kWidth; ++x)
            if (bits[y][x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_logo <output folder> [media folder]\n");
        return 2;
    }
    Grey text;
    if (!RenderText(text)) return 1;
    const std::vector<std::uint8_t> bmp = EncodeBmp(FitToBounds(text));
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

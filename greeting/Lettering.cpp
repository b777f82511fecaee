#include "greeting/Lettering.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/core/Numeric.hpp"
#include "greeting/FaceSet.hpp"
#include "platform/graphics/TypeFace.hpp"

namespace {

constexpr int kRenderSize = kLetteringPixels;
constexpr int kSubsamples = 8;  // per axis, per logo pixel
constexpr int kInkLevel = 128;  // coverage from which a pixel of the large rendering counts as ink

// The large rendering: coverage 0..255, rows top to bottom.
struct Grey {
    int width = 0, height = 0;
    std::vector<std::uint8_t> v;
    std::uint8_t At(int x, int y) const {
        return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The smallest rectangle holding every ink pixel, both ends included.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// The laid-out line on one baseline, each glyph at its place; overlapping
// glyphs keep the larger coverage. Room is left around it for accents and
// strokes beyond the faces' ascenders and descenders.
bool RenderLarge(FaceSet& faces, const TextLine& line, Grey& out, std::string& error) {
    std::vector<platform::GlyphCoverage> glyphs(line.glyphs.size());
    int width = kRenderSize / 4 + line.width;
    int ascender = 0, descender = 0;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const platform::TypeFace& face = faces.Face(line.glyphs[i].slot);
        if (!face.RenderGlyphIndex(line.glyphs[i].glyph, glyphs[i])) {
            error = "the face cannot render all of it";
            return false;
        }
        width += std::max(glyphs[i].width, 0);
        ascender = std::max(ascender, face.Ascender());
        descender = std::max(descender, face.Descender());
    }
    const int margin = kRenderSize / 2;
    const int baseline = margin + ascender;
    out.width = width + kRenderSize;
    out.height = baseline + descender + margin;
    out.v.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);

    const int origin = kRenderSize / 4;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const platform::GlyphCoverage& glyph = glyphs[i];
        const PlacedGlyph& placed = line.glyphs[i];
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column) {
                const int x = origin + placed.x + glyph.left + column;
                const int y = baseline + placed.y - glyph.top + row;
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                std::uint8_t& dst = out.v[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                          static_cast<std::size_t>(x)];
                dst = std::max(dst,
                               glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width) +
                                              static_cast<std::size_t>(column)]);
            }
    }
    return true;
}

InkBox FindInk(const Grey& text) {
    InkBox box{text.width, text.height, -1, -1};
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x)
            if (text.At(x, y) >= kInkLevel) {
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

// The rectangle the lettering fills, from its ink and the show lettering's ink
// (see the header). Widths are whole pixels rounded down, so no name is
// stretched beyond the show's own lettering; that one fills the box exactly.
LetteringFit Fit(const InkBox& ink, const InkBox& show) {
    const std::int64_t w0 = ink.Width(), h0 = ink.Height();
    const std::int64_t boxW = kLetteringWidth, boxH = kLetteringHeight;
    LetteringFit fit;
    fit.inkWidth = ink.Width();
    fit.inkHeight = ink.Height();
    const std::int64_t widestStretch = boxW * show.Height() * w0 / (std::int64_t{show.Width()} * h0);
    const std::int64_t natural = w0 * boxH / h0;
    if (widestStretch <= boxW) {
        fit.width = static_cast<int>(widestStretch);
        fit.height = kLetteringHeight;
    } else if (natural <= boxW) {
        fit.width = kLetteringWidth;
        fit.height = kLetteringHeight;
    } else {
        fit.width = kLetteringWidth;
        fit.height = static_cast<int>(h0 * boxW / w0);
    }
    fit.width = std::max(fit.width, 1);
    fit.left = kLetteringLeft + (kLetteringWidth - fit.width) / 2;
    fit.top = kLetteringTop + (kLetteringHeight - fit.height) / 2;
    return fit;
}

// Each logo pixel of the fitted rectangle takes the mean coverage of its area in
// the large rendering; half covered is black. A round outline may leave an edge
// line of the rectangle just under half covered: its most covered pixel then
// goes black, so the lettering touches all four sides of its rectangle.
LogoPicture Sample(const Grey& text, const InkBox& ink, const LetteringFit& fit) {
    const double sx = static_cast<double>(ink.Width()) / fit.width;
    const double sy = static_cast<double>(ink.Height()) / fit.height;
    std::vector<std::vector<double>> coverage(kLogoSize.height, std::vector<double>(kLogoSize.width, 0.0));
    for (int ty = 0; ty < fit.height; ++ty)
        for (int tx = 0; tx < fit.width; ++tx) {
            double sum = 0;
            for (int j = 0; j < kSubsamples; ++j)
                for (int i = 0; i < kSubsamples; ++i) {
                    const int x = ink.x0 + SaturateToInt32((tx + (i + 0.5) / kSubsamples) * sx);
                    const int y = ink.y0 + SaturateToInt32((ty + (j + 0.5) / kSubsamples) * sy);
                    sum += text.At(std::min(x, ink.x1), std::min(y, ink.y1));
                }
            coverage[fit.top + ty][fit.left + tx] = sum / (kSubsamples * kSubsamples * 255.0);
        }

    LogoPicture picture;
    const auto set = [&](int x, int y) {
        picture.black[static_cast<std::size_t>(y) * static_cast<std::size_t>(kLogoSize.width) +
                      static_cast<std::size_t>(x)] = 1;
    };
    for (int y = 0; y < kLogoSize.height; ++y)
        for (int x = 0; x < kLogoSize.width; ++x)
            if (coverage[y][x] >= 0.5) set(x, y);

    const int right = fit.left + fit.width - 1, bottom = fit.top + fit.height - 1;
    const auto touchColumn = [&](int x) {
        int best = fit.top;
        for (int y = fit.top; y <= bottom; ++y) {
            if (picture.Black(x, y)) return;
            if (coverage[y][x] > coverage[best][x]) best = y;
        }
        set(x, best);
    };
    const auto touchRow = [&](int y) {
        int best = fit.left;
        for (int x = fit.left; x <= right; ++x) {
            if (picture.Black(x, y)) return;
            if (coverage[y][x] > coverage[y][best]) best = x;
        }
        set(best, y);
    };
    touchColumn(fit.left);
    touchColumn(right);
    touchRow(fit.top);
    touchRow(bottom);
    return picture;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool LetterLogo(FaceSet& faces, const TextLine& lettering, LogoPicture& out, LetteringFit& fit, std::string& error) {
    TextLine show;
    LayoutFailure failure;
    if (!faces.SetPixelSize(kLetteringPixels) ||
        !LayOutParagraph(faces, kShowLettering, platform::TextDirection::LeftToRight, show, failure)) {
        error = "the face cannot draw GLIMMERAX at " + std::to_string(kLetteringPixels) + " pixels";
        return false;
    }
    Grey showGrey, text;
    if (!RenderLarge(faces, show, showGrey, error) || !RenderLarge(faces, lettering, text, error)) return false;
    const InkBox showInk = FindInk(showGrey), ink = FindInk(text);
    if (showInk.x1 < 0) {
        error = "the face draws nothing for " + std::string("GLIMMERAX");
        return false;
    }
    if (ink.x1 < 0) {
        error = "has nothing the logo could draw";
        return false;
    }
    fit = Fit(ink, showInk);
    if (fit.height < kLegibleHeight) {
        error = "is too long for the logo: its letters would be " + std::to_string(fit.height) +
                " pixels tall, less than the " + std::to_string(kLegibleHeight) + " that stay legible";
        return false;
    }
    out = Sample(text, ink, fit);
    return true;
}

std::vector<std::uint8_t> EncodeLogoBmp(const LogoPicture& picture) {
    const int width = kLogoSize.width, height = kLogoSize.height;
    const std::uint32_t stride = ((width + 31) / 32) * 4;  // rows padded to 32 bits
    const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(height);
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);  // header size
    PutLe(out, static_cast<std::uint32_t>(width), 4);
    PutLe(out, static_cast<std::uint32_t>(height), 4);  // positive: rows stored bottom to top
    PutLe(out, 1, 2);                                   // planes
    PutLe(out, 1, 2);                                   // bits per pixel
    PutLe(out, 0, 4);                                   // no compression
    PutLe(out, pixelBytes, 4);
    PutLe(out, 3780, 4);  // 96 pixels per inch
    PutLe(out, 3780, 4);
    PutLe(out, 2, 4);  // palette entries
    PutLe(out, 2, 4);
    PutLe(out, 0x00FFFFFF, 4);  // entry 0: white (blue, green, red, reserved)
    PutLe(out, 0x00000000, 4);  // entry 1: black
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x)
            if (picture.Black(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

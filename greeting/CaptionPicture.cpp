#include "greeting/CaptionPicture.hpp"

#include <algorithm>
#include <map>

#include "greeting/TextCheck.hpp"
#include "platform/graphics/TypeFace.hpp"

namespace {

using Glyphs = std::map<char32_t, platform::GlyphCoverage>;

// The words of the text, split at blanks.
std::vector<std::u32string> Words(std::u32string_view text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (const char32_t c : text) {
        if (c != U' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The pen's way along a run, kerned, in 1/64 pixel; `at` receives where each glyph starts.
std::int64_t Pen(const platform::TypeFace& face, const Glyphs& glyphs, std::u32string_view run,
                 std::vector<std::int64_t>* at = nullptr) {
    std::int64_t pen = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (i > 0) pen += face.Kerning(run[i - 1], run[i]);
        if (at != nullptr) at->push_back(pen);
        pen += glyphs.at(run[i]).advance;
    }
    return pen;
}

int Width(const platform::TypeFace& face, const Glyphs& glyphs, std::u32string_view run) {
    return static_cast<int>((Pen(face, glyphs, run) + 32) >> 6);
}

// Lines as full as `width` allows, broken at blanks; a word wider than that
// alone is broken between its letters.
std::vector<std::u32string> BreakLines(const platform::TypeFace& face, const Glyphs& glyphs,
                                       const std::vector<std::u32string>& words, int width) {
    std::vector<std::u32string> lines;
    std::u32string line;
    for (std::u32string word : words) {
        if (!line.empty() && Width(face, glyphs, line + U' ' + word) <= width) {
            line += U' ' + word;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        while (word.size() > 1 && Width(face, glyphs, word) > width) {
            std::size_t fits = 1;
            while (fits + 1 < word.size() &&
                   Width(face, glyphs, std::u32string_view(word).substr(0, fits + 1)) <= width)
                ++fits;
            lines.push_back(word.substr(0, fits));
            word.erase(0, fits);
        }
        line = std::move(word);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Each line centred, its glyphs' coverage as alpha; overlapping glyphs keep the larger.
CaptionPicture Draw(const platform::TypeFace& face, const Glyphs& glyphs, const std::vector<std::u32string>& lines,
                    int width) {
    const int lineHeight = face.LineHeight();
    CaptionPicture picture;
    picture.size = IntSize{width, static_cast<int>(lines.size()) * lineHeight};
    picture.rgba.assign(
        static_cast<std::size_t>(picture.size.width) * static_cast<std::size_t>(picture.size.height) * 4, 255);
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::int64_t> at;
        const std::int64_t left = (std::int64_t{width} * 64 - Pen(face, glyphs, lines[n], &at)) / 2;
        const int baseline = static_cast<int>(n) * lineHeight + face.Ascender();
        for (std::size_t i = 0; i < lines[n].size(); ++i) {
            const platform::GlyphCoverage& glyph = glyphs.at(lines[n][i]);
            const int x0 = static_cast<int>((left + at[i] + 32) >> 6) + glyph.left;
            const int y0 = baseline - glyph.top;
            for (int row = 0; row < glyph.height; ++row)
                for (int column = 0; column < glyph.width; ++column) {
                    const int x = x0 + column, y = y0 + row;
                    if (x < 0 || y < 0 || x >= picture.size.width || y >= picture.size.height) continue;
                    std::uint8_t& alpha = picture.rgba[(static_cast<std::size_t>(y) * picture.size.width + x) * 4 + 3];
                    alpha = std::max(alpha, glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]);
                }
        }
    }
    return picture;
}

}  // namespace

bool DrawCaption(platform::TypeFace& face, std::string_view text, int width, int maxHeight, CaptionPicture& out,
                 std::string& error) {
    std::u32string characters;
    std::size_t badByte = 0;
    if (!DecodeUtf8(text, characters, badByte)) {
        error = "the caption is not UTF-8 (byte " + std::to_string(badByte) + ")";
        return false;
    }
    const std::vector<std::u32string> words = Words(characters);
    for (int pixels = std::max(width / 12, kCaptionMinPixels); pixels >= kCaptionMinPixels; --pixels) {
        if (!face.SetPixelSize(pixels)) {
            error = "the face cannot be sized to " + std::to_string(pixels) + " pixels";
            return false;
        }
        Glyphs glyphs;
        for (const char32_t c : characters) {
            if (glyphs.count(c) == 0 && !face.RenderGlyph(c, glyphs[c])) {
                error = "the face cannot render character " + CodePointName(c) + " of the caption";
                return false;
            }
        }
        const std::vector<std::u32string> lines = BreakLines(face, glyphs, words, width);
        if (static_cast<std::int64_t>(lines.size()) * face.LineHeight() > maxHeight) continue;
        out = Draw(face, glyphs, lines, width);
        return true;
    }
    error = "the caption does not fit " + std::to_string(width) + " x " + std::to_string(maxHeight) +
            " pixels even in letters of " + std::to_string(kCaptionMinPixels) + " pixels";
    return false;
}

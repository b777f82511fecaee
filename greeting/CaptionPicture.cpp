/*
 * Turns UTF-8 text into a centred caption picture. The text is NFC-normalised, decoded and split
 * at blanks. It is then tried at letter sizes from a twelfth of the width down to
 * kCaptionMinPixels, until the broken lines fit `maxHeight`. At each size, Breaker lays out
 * candidate runs with the shared FaceSet to measure them, and Draw then renders each placed
 * glyph's coverage into the alpha of a white RGBA picture. FaceSet's size is shared state, so each
 * try resizes all faces before breaking.
 */
#include "greeting/CaptionPicture.hpp"

#include <algorithm>

#include "greeting/FaceSet.hpp"
#include "greeting/TextCheck.hpp"
#include "greeting/TextLayout.hpp"
#include "platform/graphics/TypeFace.hpp"
#include "platform/text/UnicodeText.hpp"

namespace {

using platform::TextDirection;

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
    // The last word has no blank after it, so it is added here; runs of blanks never yield empty
    // words.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Lays out and breaks the caption at the faces' current size.
class Breaker {
public:
    Breaker(FaceSet& faces, TextDirection direction, CjkLanguage cjk)
        : faces_(faces), direction_(direction), cjk_(cjk) {}

    // `run` laid out; false when a character is in no face.
    bool Lay(std::u32string_view run, TextLine& line) {
        LayoutFailure failure;
        if (LayOutParagraph(faces_, run, platform::ParagraphDirection(run, direction_), cjk_, line, failure))
            return true;
        // Keeps the character that no face drew, so DrawCaption can name it.
        failed_ = run[failure.character];
        return false;
    }
    bool Fits(std::u32string_view run, int width, bool& ok) {
        TextLine line;
        // `ok` is and-ed, so after the first failure no further run is laid out and `failed_`
        // keeps the first failing character.
        ok = ok && Lay(run, line);
        return line.width <= width;
    }
    char32_t Failed() const { return failed_; }

    // Lines as full as `width` allows, broken at blanks; a word wider than that
    // alone is broken between its clusters.
    std::vector<std::u32string> Break(const std::vector<std::u32string>& words, int width, bool& ok) {
        std::vector<std::u32string> lines;
        std::u32string line;
        for (std::u32string word : words) {
            // A word joins the current line only while the joined run, blank included, still fits.
            if (!line.empty() && Fits(line + U' ' + word, width, ok)) {
                line += U' ' + word;
                continue;
            }
            if (!line.empty()) lines.push_back(std::move(line));
            // A word too wide on its own is cut at cluster bounds, as much per piece as fits,
            // until its remainder fits.
            while (ok && !Fits(word, width, ok)) {
                const std::vector<std::size_t> bounds = platform::ClusterBounds(word);
                // At least the first cluster goes on a piece even when it is wider than `width`,
                // so every pass shortens the word.
                std::size_t fits = bounds[1];
                for (std::size_t b = 2; b + 1 < bounds.size() && Fits(word.substr(0, bounds[b]), width, ok); ++b)
                    fits = bounds[b];
                // When no shorter cut is possible, the rest stays whole as the next line.
                if (fits >= word.size()) break;
                lines.push_back(word.substr(0, fits));
                word.erase(0, fits);
            }
            line = std::move(word);
        }
        if (!line.empty()) lines.push_back(std::move(line));
        return lines;
    }

private:
    FaceSet& faces_;
    TextDirection direction_;
    CjkLanguage cjk_;
    char32_t failed_ = 0;
};

// Each line centred, its glyphs' coverage as alpha; overlapping glyphs keep the larger.
bool Draw(FaceSet& faces, const std::vector<TextLine>& lines, const platform::TypeFace& metrics, int width,
          CaptionPicture& picture) {
    const int lineHeight = metrics.LineHeight();
    picture.size = IntSize{width, static_cast<int>(lines.size()) * lineHeight};
    picture.rgba.assign(
        static_cast<std::size_t>(picture.size.width) * static_cast<std::size_t>(picture.size.height) * 4, 255);
    // Every pixel starts white and fully transparent; only glyph coverage raises alpha.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Centred: a 280-pixel line in a 300-pixel picture starts at x 10.
        const int left = (width - lines[n].width) / 2;
        const int baseline = static_cast<int>(n) * lineHeight + metrics.Ascender();
        for (const PlacedGlyph& placed : lines[n].glyphs) {
            platform::GlyphCoverage glyph;
            if (!faces.Face(placed.slot).RenderGlyphIndex(placed.glyph, glyph)) return false;
            const int x0 = left + placed.x + glyph.left;
            // Glyph rows start `top` pixels above the baseline.
            const int y0 = baseline + placed.y - glyph.top;
            for (int row = 0; row < glyph.height; ++row)
                for (int column = 0; column < glyph.width; ++column) {
                    const int x = x0 + column, y = y0 + row;
                    // Coverage outside the picture, such as a line wider than the picture after a
                    // forced cluster break, is clipped.
                    if (x < 0 || y < 0 || x >= picture.size.width || y >= picture.size.height) continue;
                    std::uint8_t& alpha =
                        picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.size.width) +
                                      static_cast<std::size_t>(x)) *
                                         4 +
                                     3];
                    alpha = std::max(
                        alpha, glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width) +
                                              static_cast<std::size_t>(column)]);
                }
        }
    }
    return true;
}

}  // namespace

bool DrawCaption(FaceSet& faces, std::string_view text, int width, int maxHeight, CaptionPicture& out,
                 std::string& error) {
    std::u32string characters;
    std::size_t badByte = 0;
    if (!DecodeUtf8(platform::NormalizeNfc(text), characters, badByte)) {
        error = "the caption is not UTF-8 (byte " + std::to_string(badByte) + ")";
        return false;
    }
    const std::vector<std::u32string> words = Words(characters);
    // The direction and CJK language are judged once for the whole caption and are used for every
    // line.
    Breaker breaker(faces, platform::ParagraphDirection(characters, TextDirection::LeftToRight),
                    CjkLanguageOf(characters));
    // A width of 300 starts at 25 pixels per em and goes down to 12; a width under 144 gets the
    // single try at 12.
    for (int pixels = std::max(width / 12, kCaptionMinPixels); pixels >= kCaptionMinPixels; --pixels) {
        std::string missing;
        // DejaVu's slot for a blank gives the line height and ascender. SlotFor comes before
        // SetPixelSize so that a freshly opened slot is sized too; a negative result covers both
        // -1 and kPendingSlot.
        const int metrics = faces.SlotFor(kDejaVuFace, U' ', missing);
        if (!faces.SetPixelSize(pixels) || metrics < 0) {
            error = "the caption's faces cannot be sized to " + std::to_string(pixels) + " pixels " + missing;
            return false;
        }
        bool ok = true;
        const std::vector<std::u32string> broken = breaker.Break(words, width, ok);
        std::vector<TextLine> lines(broken.size());
        for (std::size_t i = 0; ok && i < broken.size(); ++i) ok = breaker.Lay(broken[i], lines[i]);
        if (!ok) {
            const char32_t c = breaker.Failed();
            error = "the caption's character " + CodePointName(c) + " '" + EncodeUtf8(std::u32string_view(&c, 1)) +
                    "' is in none of the greeting's faces";
            return false;
        }
        // A 64-bit product keeps many lines from overflowing; a caption too tall retries one pixel
        // smaller.
        if (static_cast<std::int64_t>(lines.size()) * faces.Face(metrics).LineHeight() > maxHeight) continue;
        if (!Draw(faces, lines, faces.Face(metrics), width, out)) {
            error = "a glyph of the caption cannot be rendered";
            return false;
        }
        return true;
    }
    // Reached only when even kCaptionMinPixels is too tall.
    error = "the caption does not fit " + std::to_string(width) + " x " + std::to_string(maxHeight) +
            " pixels even in letters of " + std::to_string(kCaptionMinPixels) + " pixels";
    return false;
}

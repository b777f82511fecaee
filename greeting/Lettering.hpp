#pragma once
// The logo's lettering: a name in capitals (where its script has capitals),
// laid out in the greeting's faces (TextLayout.hpp), rendered large and fitted
// into the logo's frame as a one-bit picture whose black pixels become the
// burning logo's emitters.
//
// The fit keeps the letters' shape. The lettering fills the box's height
// (rows 5 to 78) and is stretched sideways no more than the show's own
// GLIMMERAX is: that logo fills the box exactly (columns 12 to 687 too), so its
// stretch, the ratio of its horizontal to its vertical scale, is the most any
// name gets. A shorter name stands centred in the box at that stretch; a name
// too wide for the box at its natural proportions is narrowed uniformly and
// centred vertically, down to capitals of kLegibleHeight rows; a longer one is
// refused. GLIMMERAX itself comes out as it always has.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "greeting/TextLayout.hpp"
#include "platform/core/Types.hpp"

class FaceSet;

// The frame (697 × 84) and the box the lettering's black pixels fill, both ends included.
inline constexpr IntSize kLogoSize{697, 84};
inline constexpr int kLetteringLeft = 12, kLetteringRight = 687, kLetteringTop = 5, kLetteringBottom = 78;
inline constexpr int kLetteringWidth = kLetteringRight - kLetteringLeft + 1;   // 676
inline constexpr int kLetteringHeight = kLetteringBottom - kLetteringTop + 1;  // 74
// Lettering less tall than half the box is refused: at the show's scale its
// strokes would blur into one another.
inline constexpr int kLegibleHeight = kLetteringHeight / 2;  // 37
// The lettering the box is measured against: the show's own logo.
inline constexpr std::u32string_view kShowLettering = U"GLIMMERAX";

// One bit per pixel, rows top to bottom: 1 black (an emitter), 0 white.
struct LogoPicture {
    std::vector<std::uint8_t> black = std::vector<std::uint8_t>(
        static_cast<std::size_t>(kLogoSize.width) * static_cast<std::size_t>(kLogoSize.height), 0);
    bool Black(int x, int y) const {
        return black[static_cast<std::size_t>(y) * static_cast<std::size_t>(kLogoSize.width) +
                     static_cast<std::size_t>(x)] != 0;
    }
};

// How the lettering was placed: the rectangle of the frame it fills, and the
// size of its ink in the large rendering. Its scales are width / inkWidth and
// height / inkHeight.
struct LetteringFit {
    int left = 0, top = 0, width = 0, height = 0;
    int inkWidth = 0, inkHeight = 0;
};

// The size the lettering is laid out and rendered at before it is fitted:
// pixels per em.
inline constexpr int kLetteringPixels = 320;

// Renders `lettering` (the name in capitals where its script has them, laid
// out with `faces` at kLetteringPixels) and fits it as above. False, with
// `error` saying why in words that follow the name's label ("is too long for
// the logo: ..."), when a face cannot render it, nothing of it is drawn, or it
// would have to shrink below kLegibleHeight.
[[nodiscard]] bool LetterLogo(FaceSet& faces, const TextLine& lettering, LogoPicture& out, LetteringFit& fit,
                              std::string& error);

// The picture as a BMP file: one bit per pixel, palette entry 0 white and 1
// black, rows bottom to top, as the window's logo bitmap has always been.
std::vector<std::uint8_t> EncodeLogoBmp(const LogoPicture& picture);

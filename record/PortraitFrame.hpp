#pragma once
// The portrait form of a recording, for a phone's status or story: 720 × 1280,
// the show across the full width at the window's proportions and centred, the
// greeting's caption (greeting/CaptionPicture.hpp) centred in the room above
// it, black around both. 720 pixels across take the show's back buffer (713
// wide) without enlarging it; a taller frame would only blow the same pixels
// up, for more to encode and send.
#include <cstdint>
#include <vector>

#include "greeting/CaptionPicture.hpp"
#include "platform/core/Types.hpp"
#include "show/ShowGeometry.hpp"

inline constexpr IntSize PortraitSize{720, 1280};
// The show at the proportions of the window (810 × 610), rounded to whole pixels.
inline constexpr IntSize PortraitShowSize{
    PortraitSize.width, (PortraitSize.width * ShowClientSize.height + ShowClientSize.width / 2) / ShowClientSize.width};
inline constexpr int PortraitShowTop = (PortraitSize.height - PortraitShowSize.height) / 2;
// The caption keeps this far from the frame's sides and top and from the show.
inline constexpr int PortraitMargin = 40;
inline constexpr int PortraitCaptionWidth = PortraitSize.width - 2 * PortraitMargin;
inline constexpr int PortraitCaptionHeight = PortraitShowTop - 2 * PortraitMargin;

class TPortraitFrame {
public:
    // The caption (PortraitCaptionWidth wide, at most PortraitCaptionHeight tall) is laid once.
    explicit TPortraitFrame(const CaptionPicture& caption);

    // The whole frame around `show`, a frame of the show at PortraitShowSize (RGBA, opaque).
    std::vector<std::uint8_t> Compose(const std::vector<std::uint8_t>& show) const;

private:
    std::vector<std::uint8_t> backdrop_;  // black, with the caption
};

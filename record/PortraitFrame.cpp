/*
 * Builds the portrait frame's black backdrop once, with the caption laid on it, then copies each
 * show frame into the band at PortraitShowTop.
 */
#include "record/PortraitFrame.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Gives the byte offset of pixel (x, y) in a tightly packed RGBA picture `size` wide.
std::size_t Offset(IntSize size, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)) * 4;
}

}  // namespace

TPortraitFrame::TPortraitFrame(const CaptionPicture& caption)
    : backdrop_(static_cast<std::size_t>(PortraitSize.width) * PortraitSize.height * 4, 0) {
    for (std::size_t i = 3; i < backdrop_.size(); i += 4) backdrop_[i] = 255;
    // Centred in the room above the show; a caption larger than its room keeps to it.
    const int width = std::min(caption.size.width, PortraitSize.width);
    // A caption wider or taller than its room is cut to the room's top-left part, not scaled.
    const int height = std::min(caption.size.height, PortraitShowTop);
    const int left = (PortraitSize.width - width) / 2;
    const int top = (PortraitShowTop - height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* from = &caption.rgba[Offset(caption.size, x, y)];
            std::uint8_t* to = &backdrop_[Offset(PortraitSize, left + x, top + y)];
            // Over black, the caption's colour weighed by its alpha.
            for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((from[c] * from[3] + 127) / 255);
        }
}

std::vector<std::uint8_t> TPortraitFrame::Compose(const std::vector<std::uint8_t>& show) const {
    std::vector<std::uint8_t> frame = backdrop_;
    const std::size_t row = static_cast<std::size_t>(PortraitShowSize.width) * 4;
    // A show of any other size leaves only the backdrop.
    if (show.size() != row * PortraitShowSize.height) return frame;
    // One copy is enough because the show is as wide as the frame, so its rows lie contiguous in
    // the frame from PortraitShowTop on.
    std::memcpy(&frame[Offset(PortraitSize, 0, PortraitShowTop)], show.data(), show.size());
    return frame;
}

#pragma once
// Canvas arithmetic shared by everything that draws quads: the alpha multiplier of
// a colour and the corners of a turned, scaled rectangle.
#include <cmath>
#include <cstdint>

#include "platform/core/Types.hpp"

namespace platform {

// The colour multiplied by white with alpha `alpha` (its low 8 bits): each channel
// v and multiplier m (255 for red, green, blue; alpha for alpha) are widened to 16
// bits (× 65535 / 255), multiplied as v × (m + 1) and cut back by 24 bits. Red,
// green and blue come out unchanged; 255 with alpha 128 gives 128, 200 with 100
// gives 78.
constexpr Colour ModulateAlpha(Colour colour, std::int32_t alpha) {
    const std::uint64_t vw = static_cast<std::uint64_t>(AlphaOf(colour)) * 65535u / 255u;
    const std::uint64_t mw = static_cast<std::uint64_t>(static_cast<std::uint32_t>(alpha) & 0xFFu) * 65535u / 255u;
    const Colour a = static_cast<Colour>((vw * (mw + 1u)) >> 24);
    // The colour channels are multiplied by 255, which leaves them as they were.
    return (a << 24) | (colour & 0x00FFFFFFu);
}

// The rectangle `size` with its point `origin` at `centre`, scaled by `scale` and
// turned by `angle` radians about `centre` (clockwise on a screen whose y grows
// downward). Corners: top-left, top-right, bottom-right, bottom-left.
inline Quad RotatedQuad(Point2 centre, Point2 size, Point2 origin, float scale, float angle) {
    // An unturned quad (the common case of particles without spin) needs no trigonometry.
    const float c = angle == 0.0f ? 1.0f : std::cos(angle);
    const float s = angle == 0.0f ? 0.0f : std::sin(angle);
    const float left = -origin.x * scale;
    const float top = -origin.y * scale;
    const float right = (size.x - origin.x) * scale;
    const float bottom = (size.y - origin.y) * scale;
    const auto turn = [&](float cx, float cy) {
        return Point2{cx * c - cy * s + centre.x, cy * c + cx * s + centre.y};
    };
    return Quad{{turn(left, top), turn(right, top), turn(right, bottom), turn(left, bottom)}};
}

}  // namespace platform

#pragma once
// Canvas arithmetic shared by everything that draws quads: the alpha multiplier of
// a colour and the corners of a turned, scaled rectangle.
#include <cmath>
#include <cstdint>

#include "platform/core/Float4.hpp"
#include "platform/core/Trig.hpp"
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

// Four turned rectangles at once, lane k of every argument describing rectangle k,
// with the arithmetic of RotatedQuad: corner c of rectangle k is (x[c], y[c]) in
// lane k.
struct Quad4 {
    Float4 x[4];
    Float4 y[4];
};

inline Quad4 RotatedQuads(Float4 centreX, Float4 centreY, Float4 width, Float4 height, Float4 originX, Float4 originY,
                          Float4 scale, Float4 angle) {
    Float4 s;
    Float4 c;
    SineCosine(angle, s, c);
    // An unturned quad (the common case of particles without spin) keeps exactly its
    // corners.
    const Mask4 unturned = angle == Splat4(0.0f);
    c = Select(unturned, Splat4(1.0f), c);
    s = Select(unturned, Splat4(0.0f), s);
    const Float4 left = -originX * scale;
    const Float4 top = -originY * scale;
    const Float4 right = (width - originX) * scale;
    const Float4 bottom = (height - originY) * scale;
    Quad4 q;
    const auto turn = [&](int corner, Float4 cx, Float4 cy) {
        q.x[corner] = cx * c - cy * s + centreX;
        q.y[corner] = cy * c + cx * s + centreY;
    };
    turn(0, left, top);
    turn(1, right, top);
    turn(2, right, bottom);
    turn(3, left, bottom);
    return q;
}

// The corners of each rectangle together: corners[k] holds x, y of the four corners
// of rectangle k, in corner order.
inline void CornersByRectangle(const Quad4& q, float (&corners)[4][8]) {
    for (int pair = 0; pair < 2; ++pair) {
        const Float4 low0 = InterleaveLow(q.x[2 * pair], q.y[2 * pair]);
        const Float4 high0 = InterleaveHigh(q.x[2 * pair], q.y[2 * pair]);
        const Float4 low1 = InterleaveLow(q.x[2 * pair + 1], q.y[2 * pair + 1]);
        const Float4 high1 = InterleaveHigh(q.x[2 * pair + 1], q.y[2 * pair + 1]);
        Store4(corners[0] + 4 * pair, LowHalves(low0, low1));
        Store4(corners[1] + 4 * pair, HighHalves(low0, low1));
        Store4(corners[2] + 4 * pair, LowHalves(high0, high1));
        Store4(corners[3] + 4 * pair, HighHalves(high0, high1));
    }
}

// The rectangle `size` with its point `origin` at `centre`, scaled by `scale` and
// turned by `angle` radians about `centre` (clockwise on a screen whose y grows
// downward). Corners: top-left, top-right, bottom-right, bottom-left.
inline Quad RotatedQuad(Point2 centre, Point2 size, Point2 origin, float scale, float angle) {
    const Quad4 q = RotatedQuads(Splat4(centre.x), Splat4(centre.y), Splat4(size.x), Splat4(size.y), Splat4(origin.x),
                                 Splat4(origin.y), Splat4(scale), Splat4(angle));
    float corners[4][8];
    CornersByRectangle(q, corners);
    Quad quad;
    for (int i = 0; i < 4; ++i) quad.corner[i] = Point2{corners[0][2 * i], corners[0][2 * i + 1]};
    return quad;
}

}  // namespace platform

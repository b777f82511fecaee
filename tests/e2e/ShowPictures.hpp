#pragma once
// What the show's client area (810 × 610, RGBA) holds, checked the same way
// however the picture was taken: read from its X window or cut out of a
// compositor's screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "show/ShowGeometry.hpp"

namespace e2e {

struct Rgb {
    int r, g, b;
};

inline Rgb PixelAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t p = (static_cast<std::size_t>(y) * ShowClientSize.width + static_cast<std::size_t>(x)) * 4;
    return Rgb{rgba[p], rgba[p + 1], rgba[p + 2]};
}

inline bool FireColoured(Rgb c) { return c.r > 150 && c.g > 50 && c.r > c.g && c.b < c.r * 3 / 4; }
// The greeting's purple and the model's gold.
inline bool Purple(Rgb c) { return c.b > 70 && c.r > c.g + 25 && c.b > c.g + 40; }
inline bool Gold(Rgb c) { return c.r > 150 && c.g > 100 && c.b < c.g; }

// Pixels of the area x0..x1, y0..y1 (ends excluded) that pass `test`.
inline int Count(const std::vector<std::uint8_t>& rgba, int x0, int y0, int x1, int y1, bool (*test)(Rgb)) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += test(PixelAt(rgba, x, y)) ? 1 : 0;
    }
    return n;
}

// Stars: lit pixels, among them several plain grey levels (the layers' brightnesses).
inline void ExpectStars(const std::vector<std::uint8_t>& rgba) {
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(ShowClientSize.width) * ShowClientSize.height * 4u);
    std::set<int> greys;
    int lit = 0;
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
        const int r = rgba[p], g = rgba[p + 1], b = rgba[p + 2];
        if (r == 0 && g == 0 && b == 0) continue;
        ++lit;
        if (r == g && g == b) greys.insert(r);
    }
    EXPECT_GE(lit, 300);
    EXPECT_GE(greys.size(), 3u);
}

// The logo burning, as in the first seconds: its emitters span x 22..697, y 270..379
// of the frame, stretched to the window. Fire-coloured pixels reach from near its
// left end to near its right end, and every ninth of that span (about a letter of
// GLIMMERAX) burns.
inline void ExpectBurningLogo(const std::vector<std::uint8_t>& rgba) {
    constexpr int kWidth = ShowClientSize.width;
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kWidth) * ShowClientSize.height * 4u);
    constexpr int kLeft = 22 * kWidth / ShowBackBufferSize.width;
    constexpr int kRight = 697 * kWidth / ShowBackBufferSize.width;
    std::array<int, 9> slices{};
    int leftmost = kWidth, rightmost = -1, fire = 0;
    for (int y = 250; y < 400; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!FireColoured(PixelAt(rgba, x, y))) continue;
            ++fire;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
            if (x >= kLeft && x < kRight) ++slices[static_cast<std::size_t>((x - kLeft) * 9 / (kRight - kLeft))];
        }
    }
    EXPECT_GT(fire, 5000);
    EXPECT_LT(leftmost, 60);
    EXPECT_GT(rightmost, 760);
    for (std::size_t i = 0; i < slices.size(); ++i) EXPECT_GT(slices[i], 500) << "ninth " << i + 1 << " of the logo";
}

}  // namespace e2e

#pragma once
// What the end-to-end tests look for in a grab of the show's window (RGBA,
// rows top to bottom, the client size): the colours of the logo's fire, the
// greeting's purple and the model's gold, and how many pixels of a rectangle
// have one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "show/ShowGeometry.hpp"

namespace e2e {

struct Rgb {
    int r, g, b;
};

inline Rgb PixelAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t p = (static_cast<std::size_t>(y) * static_cast<std::size_t>(ShowClientSize.width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return Rgb{rgba[p], rgba[p + 1], rgba[p + 2]};
}

inline bool FireColoured(Rgb c) { return c.r > 150 && c.g > 50 && c.r > c.g && c.b < c.r * 3 / 4; }
inline bool Purple(Rgb c) { return c.b > 70 && c.r > c.g + 25 && c.b > c.g + 40; }
inline bool Gold(Rgb c) { return c.r > 150 && c.g > 100 && c.b < c.g; }

// Pixels of columns x0 .. x1 - 1 and rows y0 .. y1 - 1 that pass `test`.
inline int Count(const std::vector<std::uint8_t>& rgba, int x0, int y0, int x1, int y1, bool (*test)(Rgb)) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += test(PixelAt(rgba, x, y)) ? 1 : 0;
    }
    return n;
}

}  // namespace e2e

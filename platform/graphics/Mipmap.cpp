#include "platform/graphics/Mipmap.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform {

namespace {

// a + (b − a) × weight / 256, rounded to the nearest (halves up).
int Blend(int a, int b, int weight) { return a + ((weight * (b - a) + 128) >> 8); }

// Where texel `index` of a side of `to` texels samples a side of `from` texels:
// the texel left of (or above) the sample and the weight of the next one, in 1/256.
struct Sample {
    int first;
    int second;
    int weight;
};

Sample SampleAt(int index, int to, int from) {
    const float centre = (static_cast<float>(index) + 0.5f) / static_cast<float>(to);
    const long fixed = std::lrint(centre * static_cast<float>(from) * 256.0f) - 128;
    // Arithmetic shift: a position left of the first texel's centre rounds down to -1.
    const int first = static_cast<int>(fixed >> 8);
    const auto clamp = [from](int i) { return std::clamp(i, 0, from - 1); };
    return Sample{clamp(first), clamp(first + 1), static_cast<int>(fixed & 255)};
}

}  // namespace

std::vector<std::uint8_t> HalveImage(std::span<const std::uint8_t> rgba, IntSize size, IntSize& halved) {
    halved = IntSize{std::max(size.width / 2, 1), std::max(size.height / 2, 1)};
    std::vector<std::uint8_t> out;
    if (size.width < 1 || size.height < 1 ||
        rgba.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4) {
        halved = IntSize{0, 0};
        return out;
    }
    out.resize(static_cast<std::size_t>(halved.width) * static_cast<std::size_t>(halved.height) * 4);
    std::vector<Sample> columns(static_cast<std::size_t>(halved.width));
    for (int x = 0; x < halved.width; ++x) columns[static_cast<std::size_t>(x)] = SampleAt(x, halved.width, size.width);
    const auto texel = [&](int x, int y) {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)) * 4;
    };
    std::uint8_t* target = out.data();
    for (int y = 0; y < halved.height; ++y) {
        const Sample row = SampleAt(y, halved.height, size.height);
        for (const Sample& column : columns) {
            const std::uint8_t* a = texel(column.first, row.first);
            const std::uint8_t* b = texel(column.second, row.first);
            const std::uint8_t* c = texel(column.first, row.second);
            const std::uint8_t* d = texel(column.second, row.second);
            for (int k = 0; k < 4; ++k) {
                const int top = Blend(a[k], b[k], column.weight);
                const int bottom = Blend(c[k], d[k], column.weight);
                *target++ = static_cast<std::uint8_t>(Blend(top, bottom, row.weight));
            }
        }
    }
    return out;
}

}  // namespace platform

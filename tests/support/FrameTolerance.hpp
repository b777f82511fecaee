#pragma once
// The tolerance frames are compared with: Mesa's software rasteriser may round a
// few pixels differently from one build or system to another, so a frame matches
// when at most 1 % of its pixels differ by more than 8 levels in a channel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

inline constexpr int kFrameToleranceLevels = 8;
inline constexpr double kFrameToleranceShare = 0.01;

// Pixels of two RGBA images of one size that differ by more than `levels` in any channel.
inline std::size_t DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int levels) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 4; ++c) differs = differs || std::abs(int{a[i + c]} - int{b[i + c]}) > levels;
        count += differs;
    }
    return count;
}

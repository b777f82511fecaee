/*
 * Builds images with a process-wide serial and clamps sizes so the pattern grid always fits the
 * image, then maps a pattern number, counted row by row, to texture coordinates.
 */
#include "platform/graphics/Image.hpp"

#include <atomic>

namespace platform {

namespace {
// The counter is atomic so images made on several threads still get distinct serials, and it
// starts at 1 so no image gets the default 0.
std::atomic<std::uint64_t> g_nextSerial{1};
}

Image::Image(std::string name, IntSize size, IntSize patternSize, std::vector<std::uint8_t> rgba, bool mipmap)
    : name_(std::move(name)), size_(size), patternSize_(patternSize), rgba_(std::move(rgba)), mipmap_(mipmap),
      serial_(g_nextSerial++) {
    if (size_.width < 0) size_.width = 0;
    if (size_.height < 0) size_.height = 0;
    // On a 64×32 image, 16×16 patterns give 4 columns and 2 rows, while 0×16 or 80×16 becomes
    // 64×32, one pattern. Pixels past the last whole pattern belong to none: 24-wide patterns on
    // 64 give 2 columns.
    if (patternSize_.width <= 0 || patternSize_.height <= 0 || patternSize_.width > size_.width ||
        patternSize_.height > size_.height) {
        patternSize_ = size_;
    }
    columns_ = patternSize_.width > 0 ? size_.width / patternSize_.width : 0;
    rows_ = patternSize_.height > 0 ? size_.height / patternSize_.height : 0;
}

bool Image::PatternRect(std::int32_t n, TexRect& out) const {
    if (n < 0 || n >= PatternCount() || size_.width == 0 || size_.height == 0) return false;
    const std::int32_t column = n % columns_;
    const std::int32_t row = n / columns_;
    const float w = static_cast<float>(size_.width);
    const float h = static_cast<float>(size_.height);
    // Pattern 5 with 4 columns is column 1, row 1; with 16×16 patterns on 64×32 that gives u 0.25
    // to 0.5 and v 0.5 to 1.
    out.u0 = static_cast<float>(column * patternSize_.width) / w;
    out.v0 = static_cast<float>(row * patternSize_.height) / h;
    out.u1 = static_cast<float>((column + 1) * patternSize_.width) / w;
    out.v1 = static_cast<float>((row + 1) * patternSize_.height) / h;
    return true;
}

}  // namespace platform

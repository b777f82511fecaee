#pragma once
// An image of the image list: RGBA pixels cut into equal patterns, numbered row
// by row. The pixels stay on the CPU side; the device uploads them to a texture
// the first time a batch uses the image.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

// Texture coordinates of one pattern, 0..1 over the image.
struct TexRect {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    friend constexpr bool operator==(const TexRect&, const TexRect&) = default;
};

class Image {
public:
    // `rgba` holds width × height × 4 bytes, rows top to bottom, not premultiplied.
    // A pattern size with a zero or larger-than-image side means one pattern.
    Image(std::string name, IntSize size, IntSize patternSize, std::vector<std::uint8_t> rgba, bool mipmap);

    const std::string& Name() const { return name_; }
    IntSize Size() const { return size_; }
    IntSize PatternSize() const { return patternSize_; }
    IntSize VisibleSize() const { return patternSize_; }
    std::int32_t PatternCount() const { return columns_ * rows_; }
    bool Mipmap() const { return mipmap_; }
    // Pattern n's texture rectangle; false when n is outside the image.
    [[nodiscard]] bool PatternRect(std::int32_t n, TexRect& out) const;

    const std::vector<std::uint8_t>& Pixels() const { return rgba_; }
    // Distinct for every image made in this process; the device keys textures on it.
    std::uint64_t Serial() const { return serial_; }

private:
    std::string name_;
    IntSize size_;
    IntSize patternSize_;
    std::int32_t columns_ = 1;
    std::int32_t rows_ = 1;
    std::vector<std::uint8_t> rgba_;
    bool mipmap_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace platform

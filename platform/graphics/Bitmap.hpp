#pragma once
// A bitmap held in memory with pixel reads, decoded from the bytes of a BMP file
// (1, 4 and 8 bits with a palette, 16, 24 and 32 bits; bottom-up or top-down;
// uncompressed or with bit-field masks). Malformed bytes are refused whole.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

class Bitmap {
public:
    // `pixels` holds width × height colours 0x00BBGGRR, rows top to bottom. A size
    // with a side below 1 gives an empty bitmap.
    Bitmap(IntSize size, std::vector<std::uint32_t> pixels);

    // None when the bytes are not a BMP this class reads.
    static std::unique_ptr<Bitmap> FromBmp(std::span<const std::uint8_t> bytes);

    std::int32_t Width() const { return size_.width; }
    std::int32_t Height() const { return size_.height; }
    // The colour 0x00BBGGRR (red in the low byte) of pixel (x, y), or −1 when the
    // pixel lies outside the bitmap.
    std::int32_t Pixel(std::int32_t x, std::int32_t y) const;

private:
    IntSize size_{};
    std::vector<std::uint32_t> pixels_;
};

}  // namespace platform

#include "show/LogoBitmap.hpp"

#include <cstddef>

// Defined in the source the build generates from media/tools/make_logo's logo.bmp.
extern const std::uint8_t kLogoBitmapData[];
extern const std::size_t kLogoBitmapSize;

std::span<const std::uint8_t> LogoBitmapBytes() { return {kLogoBitmapData, kLogoBitmapSize}; }

#pragma once
// Mipmap levels made on the CPU. Asking the GL driver for them costs a software
// rasteriser a shader compilation at start-up, and each driver filters in its own
// way; this filter is the same everywhere.
//
// Each level halves both sides (rounded down, at least 1). A texel of the new
// level is a bilinear sample of the level above at the texel's centre, with
// edge texels repeated: the position is taken in steps of 1/256 texel
// (rounded to the nearest), and each of the two blends (along x, then along y)
// is rounded to the nearest level. On llvmpipe this gives the driver's own
// levels bit for bit whenever a side halves exactly, and differs by at most one
// level in a few texels of large odd sides.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

// The level below `rgba` (8-bit RGBA, rows top to bottom, `size` texels);
// `halved` receives its size. Empty when `rgba` does not match `size`.
[[nodiscard]] std::vector<std::uint8_t> HalveImage(std::span<const std::uint8_t> rgba, IntSize size, IntSize& halved);

}  // namespace platform

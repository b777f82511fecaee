#pragma once
// The logo bitmap the window carries (697 × 84, one bit per pixel, black
// lettering on white): the bytes of a BMP file compiled into the program. Its
// black pixels become the logo's particle emitters.
#include <cstdint>
#include <span>

std::span<const std::uint8_t> LogoBitmapBytes();

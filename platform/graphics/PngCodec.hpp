#pragma once
// PNG images in and out, through libspng. The pattern size of an image record
// travels in a tEXt chunk with keyword `pattern-size` and value `WxH`.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

struct DecodedPng {
    IntSize size;
    IntSize patternSize;             // the whole image when the chunk is missing or malformed
    std::vector<std::uint8_t> rgba;  // 8-bit RGBA, rows top to bottom
};

// Limits of a decoded image: a side of 8192 pixels and 64 MiB of RGBA pixels
// (4096 × 4096), far above the show's media and captures (810 × 610 at most),
// far below what a header may claim.
constexpr std::uint32_t kMaxPngSide = 8192;
constexpr std::size_t kMaxPngBytes = std::size_t{64} << 20;

// False for anything that is not a complete, valid PNG, or one larger than the
// limits above (nothing is thrown). Memory grows with the rows the data really
// holds, not with the size the header claims.
[[nodiscard]] bool DecodePng(std::span<const std::uint8_t> bytes, DecodedPng& out);

// Writes 8-bit RGBA; a non-zero pattern size adds the `pattern-size` chunk.
[[nodiscard]] bool EncodePng(const std::filesystem::path& file, IntSize size, std::span<const std::uint8_t> rgba,
                             IntSize patternSize = {});
[[nodiscard]] bool EncodePng(std::vector<std::uint8_t>& out, IntSize size, std::span<const std::uint8_t> rgba,
                             IntSize patternSize = {});

}  // namespace platform

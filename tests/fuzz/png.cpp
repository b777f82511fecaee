// libFuzzer harness: PNG image records (pixels and the pattern-size chunk).
#include <cstddef>
#include <cstdint>

#include "platform/graphics/PngCodec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::DecodedPng png;
    if (platform::DecodePng({data, size}, png)) {
        // What the image list relies on: whole rows of RGBA and a pattern inside the image.
        if (png.rgba.size() !=
                static_cast<std::size_t>(png.size.width) * static_cast<std::size_t>(png.size.height) * 4 ||
            png.patternSize.width <= 0 || png.patternSize.height <= 0 || png.patternSize.width > png.size.width ||
            png.patternSize.height > png.size.height) {
            __builtin_trap();
        }
    }
    return 0;
}

// libFuzzer harness: BMP bitmaps (the logo's format), with every pixel read.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Bitmap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bitmap = platform::Bitmap::FromBmp({data, size});
    if (!bitmap) return 0;
    // Every pixel, and one beyond each edge.
    volatile std::int32_t last = 0;
    for (std::int32_t y = -1; y <= bitmap->Height(); ++y) {
        for (std::int32_t x = -1; x <= bitmap->Width(); ++x) last = bitmap->Pixel(x, y);
    }
    return 0;
}

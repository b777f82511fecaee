// libFuzzer harness: BMP bitmaps (the logo's format), with every pixel read.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Bitmap.hpp"

// Where the pixels read go, so that the reads are not optimised away.
std::int64_t g_pixelSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bitmap = platform::Bitmap::FromBmp({data, size});
    if (!bitmap) return 0;
    // Every pixel, and one beyond each edge.
    std::int64_t sum = 0;
    for (std::int32_t y = -1; y <= bitmap->Height(); ++y) {
        for (std::int32_t x = -1; x <= bitmap->Width(); ++x) sum += bitmap->Pixel(x, y);
    }
    g_pixelSum = sum;
    return 0;
}

// libFuzzer harness: bitmap-font descriptors, measured and drawn into a canvas's
// batch (no window needed).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const platform::Image page("page.image", IntSize{64, 32}, IntSize{},
                                      std::vector<std::uint8_t>(64 * 32 * 4, 255), false);
    platform::Canvas canvas;
    const auto font = platform::Font::FromDescriptor({data, size}, page, canvas);
    if (!font) return 0;
    // Every character a descriptor of the show has, and some it may not.
    std::u32string text = U"Happy Birthday Glimmerax! \u00e9\u20ac\U0001F600";
    for (char32_t c = 32; c < 127; ++c) text += c;
    font->MeasureText(text);
    font->DrawGradientText(canvas, Point2{3.5f, 500.0f}, text, 0xFFC742FE, 0xFF360243, 0.5f);
    return 0;
}

// The PNG codec: a round trip keeping the pixels and the pattern-size chunk,
// pixels that do not match the size, broken bytes, and claimed sizes it must not
// trust.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "tests/support/AllocationProbe.hpp"
#include "tests/support/Crc32.hpp"

using platform::DecodedPng;
using platform::DecodePng;
using platform::EncodePng;

namespace {

// Every pixel distinct, alpha included, so a swapped channel or row shows.
std::vector<std::uint8_t> Gradient(IntSize size) {
    std::vector<std::uint8_t> rgba;
    for (std::int32_t y = 0; y < size.height; ++y) {
        for (std::int32_t x = 0; x < size.width; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(x * 16));
            rgba.push_back(static_cast<std::uint8_t>(y * 16));
            rgba.push_back(static_cast<std::uint8_t>(x + y));
            rgba.push_back(static_cast<std::uint8_t>(255 - x - y));
        }
    }
    return rgba;
}

TEST(PngCodec, RoundTripKeepsPixelsAndPatternSize) {
    struct Case {
        IntSize pattern;   // what is written
        IntSize expected;  // what comes back
    };
    const IntSize size{12, 6};
    const Case cases[] = {
        {{4, 3}, {4, 3}},    // the chunk is written and read
        {{0, 0}, {12, 6}},   // no chunk: the whole image is one pattern
        {{12, 6}, {12, 6}},  // a pattern as large as the image
    };
    const auto pixels = Gradient(size);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodePng(bytes, size, pixels, c.pattern));
        DecodedPng png;
        ASSERT_TRUE(DecodePng(bytes, png));
        EXPECT_EQ(png.size, size);
        EXPECT_EQ(png.patternSize, c.expected) << c.pattern.width << "x" << c.pattern.height;
        EXPECT_EQ(png.rgba, pixels);
    }
}

TEST(PngCodec, EncodeRefusesPixelsThatDoNotMatchTheSize) {
    const auto pixels = Gradient({4, 4});
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(EncodePng(bytes, IntSize{4, 5}, pixels));
    EXPECT_FALSE(EncodePng(bytes, IntSize{0, 4}, {}));
    EXPECT_TRUE(bytes.empty());
}

TEST(PngCodec, BrokenBytesFailCleanly) {
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(EncodePng(good, IntSize{16, 16}, Gradient({16, 16}), IntSize{8, 8}));

    std::vector<std::uint8_t> garbage(200);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Chunks: signature (8), IHDR (25), tEXt, IDAT, IEND (12).
    const std::size_t textLength = (std::size_t{good[33]} << 24) | (std::size_t{good[34]} << 16) |
                                   (std::size_t{good[35]} << 8) | good[36];
    const std::size_t imageData = 33 + 12 + textLength;
    ASSERT_EQ(std::string(good.begin() + imageData + 4, good.begin() + imageData + 8), "IDAT");
    std::vector<std::uint8_t> corrupted = good;
    corrupted[imageData + 10] ^= 0xFF;  // a bit error inside the image data

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the image data", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"end chunk missing", std::vector<std::uint8_t>(good.begin(), good.end() - 12)},
        {"corrupted", corrupted},
    };
    for (const auto& c : cases) {
        DecodedPng png;
        png.rgba.assign(5, 1);
        EXPECT_FALSE(DecodePng(c.bytes, png)) << c.name;
        EXPECT_TRUE(png.rgba.empty()) << c.name;
    }
}

// The PNG with its header changed to claim `size`, the header's CRC made right.
std::vector<std::uint8_t> ClaimingSize(std::vector<std::uint8_t> png, IntSize size) {
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            png[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    };
    put(16, static_cast<std::uint32_t>(size.width));
    put(20, static_cast<std::uint32_t>(size.height));
    put(29, Crc32(std::string_view(reinterpret_cast<const char*>(png.data()) + 12, 17)));
    return png;
}

TEST(PngCodec, ClaimedSizesAreNotTrusted) {
    // One real row under a header that claims many more: the decode fails at the
    // second row, before making room for the rest.
    struct Case {
        const char* what;
        IntSize written, claimed;
    };
    const Case cases[] = {
        {"4096 x 4096, at the byte limit", {4096, 1}, {4096, 4096}},
        {"8192 x 2048, at both limits", {8192, 1}, {8192, 2048}},
        {"8192 x 8192, past the byte limit", {8192, 1}, {8192, 8192}},
        {"past the side limit", {16, 1}, {16, 100000}},
        {"2^31 - 1 rows", {16, 1}, {16, 0x7FFFFFFF}},
    };
    ASSERT_TRUE(allocation_probe::Watches());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> real;
        ASSERT_TRUE(EncodePng(real, c.written, std::vector<std::uint8_t>(std::size_t(c.written.width) * 4, 200)));
        const std::vector<std::uint8_t> claiming = ClaimingSize(real, c.claimed);
        DecodedPng png;
        bool decoded = true;
        const std::size_t largest = allocation_probe::LargestBlock([&] { decoded = DecodePng(claiming, png); });
        EXPECT_FALSE(decoded);
        EXPECT_TRUE(png.rgba.empty());
        EXPECT_LT(largest, std::size_t{1} << 20) << "room made for rows the data does not hold";
        // The untouched file decodes, so the claim alone made the difference.
        EXPECT_TRUE(DecodePng(ClaimingSize(real, c.written), png));
    }
}

}  // namespace

// platform::Bitmap, the BMP reader: every depth and row order, the one-bit logo with
// its palette, malformed bytes and claimed sizes refused without trusting them,
// palette indices beyond the palette, and bitmaps made from pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/Bitmap.hpp"
#include "tests/support/AllocationProbe.hpp"

using platform::Bitmap;

namespace {

// BMP bytes written field by field, so that tests can also damage them.
struct BmpWriter {
    std::vector<std::uint8_t> bytes;

    void U16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }

    // rows: the pixel rows as stored (bottom row first unless top-down), already
    // padded; palette: 0x00RRGGBB entries.
    static std::vector<std::uint8_t> Make(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                          const std::vector<std::uint32_t>& palette,
                                          const std::vector<std::uint8_t>& rows, std::uint32_t compression = 0,
                                          const std::vector<std::uint32_t>& masks = {}) {
        BmpWriter w;
        const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(masks.size() * 4 + palette.size() * 4);
        w.bytes.push_back('B');
        w.bytes.push_back('M');
        w.U32(offset + static_cast<std::uint32_t>(rows.size()));
        w.U32(0);
        w.U32(offset);
        w.U32(40);
        w.U32(static_cast<std::uint32_t>(width));
        w.U32(static_cast<std::uint32_t>(height));
        w.U16(1);
        w.U16(bits);
        w.U32(compression);
        w.U32(static_cast<std::uint32_t>(rows.size()));
        w.U32(2835);
        w.U32(2835);
        w.U32(static_cast<std::uint32_t>(palette.size()));
        w.U32(0);
        for (std::uint32_t m : masks) w.U32(m);
        for (std::uint32_t c : palette) w.U32(c);
        w.bytes.insert(w.bytes.end(), rows.begin(), rows.end());
        return w.bytes;
    }
};

// A 3 × 2 picture in every depth: top row red, green, blue; bottom row white, black, grey.
constexpr std::int32_t kTopRow[3] = {0x0000FF, 0x00FF00, 0xFF0000};
constexpr std::int32_t kBottomRow[3] = {0xFFFFFF, 0x000000, 0x808080};

struct DepthCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<DepthCase> PictureInEveryDepth() {
    // Palette entries 0x00RRGGBB: red, green, blue, white, black, grey.
    const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    std::vector<DepthCase> cases;
    // 8 bits: one byte per index, rows padded to 4 bytes; bottom-up.
    cases.push_back({"8-bit", BmpWriter::Make(3, 2, 8, palette, {3, 4, 5, 0, 0, 1, 2, 0})});
    // 4 bits: two indices per byte, high nibble first.
    cases.push_back({"4-bit", BmpWriter::Make(3, 2, 4, palette, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0})});
    // 24 bits: B, G, R per pixel, rows padded to 12 bytes; top-down (negative height).
    cases.push_back(
        {"24-bit top-down", BmpWriter::Make(3, -2, 24, {}, {0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0,  //
                                                            255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0})});
    // 32 bits: B, G, R, unused.
    cases.push_back({"32-bit", BmpWriter::Make(3, 2, 32, {}, {255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0,  //
                                                              0,   0,   255, 0, 0, 255, 0, 0, 255, 0,   0,   0})});
    // 32 bits with masks in the order R, G, B of an RGBA layout.
    cases.push_back(
        {"32-bit bit fields", BmpWriter::Make(3, 2, 32, {}, {255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0,  //
                                                             255, 0,   0,   0, 0, 255, 0, 0, 0,   0,   255, 0},
                                              3, {0x000000FF, 0x0000FF00, 0x00FF0000})});
    // 16 bits, 5-5-5: white 0x7FFF, grey 0x4210 (16/31 of full → 0x84), red 0x7C00.
    cases.push_back({"16-bit", BmpWriter::Make(3, 2, 16, {},
                                               {0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0,  //
                                                0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0})});
    return cases;
}

TEST(Bitmap, ReadsEveryDepthAndRowOrder) {
    for (const DepthCase& c : PictureInEveryDepth()) {
        const auto bitmap = Bitmap::FromBmp(c.bytes);
        ASSERT_NE(bitmap, nullptr) << c.name;
        EXPECT_EQ(bitmap->Width(), 3) << c.name;
        EXPECT_EQ(bitmap->Height(), 2) << c.name;
        const bool fiveBits = std::string(c.name) == "16-bit";
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(bitmap->Pixel(x, 0), kTopRow[x]) << c.name << " x " << x;
            const std::int32_t bottom = (fiveBits && x == 2) ? 0x848484 : kBottomRow[x];
            EXPECT_EQ(bitmap->Pixel(x, 1), bottom) << c.name << " x " << x;
        }
    }
}

TEST(Bitmap, OneBitLogoWithPaletteAndOutsideReads) {
    // 10 × 2, one bit per pixel: palette 0 black, 1 white; rows of 4 bytes, bottom-up.
    // Top row: only pixel 9 black; bottom row: pixels 0 and 8 black.
    const std::vector<std::uint8_t> rows = {0x7F, 0x7F, 0, 0,   // bottom: 0111 1111 0111 1111 → x0 and x8 black
                                            0xFF, 0xBF, 0, 0};  // top: 1111 1111 1011 1111 → x9 black
    const auto bitmap = Bitmap::FromBmp(BmpWriter::Make(10, 2, 1, {0x000000, 0xFFFFFF}, rows));
    ASSERT_NE(bitmap, nullptr);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(bitmap->Pixel(x, 0), x == 9 ? 0 : 0xFFFFFF) << x;
        EXPECT_EQ(bitmap->Pixel(x, 1), (x == 0 || x == 8) ? 0 : 0xFFFFFF) << x;
    }
    for (auto [x, y] : {std::pair{-1, 0}, {10, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
        EXPECT_EQ(bitmap->Pixel(x, y), -1) << x << "," << y;
    }
}

TEST(Bitmap, MalformedBytesAreRefused) {
    const std::vector<std::uint8_t> good = BmpWriter::Make(3, 2, 24, {}, std::vector<std::uint8_t>(24, 7));
    ASSERT_NE(Bitmap::FromBmp(good), nullptr);

    const auto patched = [&](std::size_t at, std::uint32_t value, int size = 4) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"magic", patched(0, 'X', 1)},
        {"data offset past the end", patched(10, 0xFFFFFFF0u)},
        {"header size past the end", patched(14, 0x7FFFFFFFu)},
        {"header size too small", patched(14, 20)},
        {"zero width", patched(18, 0)},
        {"negative width", patched(18, 0xFFFFFFFDu)},
        {"zero height", patched(22, 0)},
        {"most negative height", patched(22, 0x80000000u)},
        {"rows missing", patched(18, 1000)},
        {"huge size", patched(22, 0x40000000u)},
        {"planes", patched(26, 2, 2)},
        {"depth 7", patched(28, 7, 2)},
        {"run-length compression", patched(30, 1)},
        {"bit fields on 24 bits", patched(30, 3)},
        {"palette past the end", BmpWriter::Make(3, 2, 8, {}, {0, 0, 0, 0})},
        {"truncated header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
    };
    for (const auto& c : cases) EXPECT_EQ(Bitmap::FromBmp(c.bytes), nullptr) << c.name;

    // Every prefix of a valid file either fails or decodes, never reads past its end.
    for (const DepthCase& c : PictureInEveryDepth()) {
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            const auto bitmap = Bitmap::FromBmp(std::span(c.bytes.data(), n));
            EXPECT_EQ(bitmap, nullptr) << c.name << " cut at " << n;
        }
    }
}

TEST(Bitmap, ClaimedSizesAreNotTrusted) {
    // Headers that claim up to the largest bitmap read, over a few bytes of rows:
    // refused before any room is made for the pixels or the palette.
    const std::vector<std::uint8_t> rows(24, 7);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"8192 x 8192, 24 bits", BmpWriter::Make(8192, 8192, 24, {}, rows)},
        {"8192 x 8192, top-down", BmpWriter::Make(8192, -8192, 24, {}, rows)},
        {"1 x 2^26, 1 bit", BmpWriter::Make(1, 1 << 26, 1, {0, 0xFFFFFF}, rows)},
        {"8192 x 8192, 32-bit masks", BmpWriter::Make(8192, 8192, 32, {}, rows, 3, {0xFF0000, 0xFF00, 0xFF})},
    };
    ASSERT_TRUE(allocation_probe::Watches());
    for (const auto& c : cases) {
        std::unique_ptr<Bitmap> bitmap;
        const std::size_t largest = allocation_probe::LargestBlock([&] { bitmap = Bitmap::FromBmp(c.bytes); });
        EXPECT_EQ(bitmap, nullptr) << c.name;
        EXPECT_LT(largest, std::size_t{1} << 16) << c.name;
    }
}

TEST(Bitmap, PaletteIndexBeyondThePaletteReadsBlack) {
    // Two palette entries, but the pixel uses index 5.
    const auto bitmap = Bitmap::FromBmp(BmpWriter::Make(1, 1, 8, {0xFFFFFF, 0xFFFFFF}, {5, 0, 0, 0}));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Pixel(0, 0), 0);
}

TEST(Bitmap, MadeFromPixelsKeepsTheColourLayout) {
    const Bitmap bitmap(IntSize{2, 1}, {0x00123456u, 0xFF000001u});
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x123456);
    EXPECT_EQ(bitmap.Pixel(1, 0), 0x000001);  // the top byte is not part of the colour
    const Bitmap empty(IntSize{-1, 5}, {});
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Pixel(0, 0), -1);
}

}  // namespace

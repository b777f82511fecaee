// Checks the records the media tools generate, as the build left them in the
// media output folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "show/LogoBitmap.hpp"
#include "greeting/Greeting.hpp"
#include "greeting/GreetingRecord.hpp"
#include "tests/support/Crc32.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;

namespace {

// Reads the named record's bytes from the media output folder; every test in this file reads
// records by name this way, through MediaRecordPath.
std::vector<std::uint8_t> ReadStaged(const char* name) {
    return testsupport::ReadBytes(testsupport::MediaRecordPath(name));
}

// A failed decode is only a non-fatal expectation, and the png comes back as it was left, so each
// caller asserts that rgba is non-empty before indexing into it.
platform::DecodedPng DecodeStaged(const char* name) {
    platform::DecodedPng png;
    EXPECT_TRUE(platform::DecodePng(ReadStaged(name), png)) << name;
    return png;
}

// Pixels are four bytes each (red, green, blue, alpha), stored row by row, with width pixels to a
// row, so alpha is byte 3 of the pixel. For example, x 2, y 1 in a 256-wide image gives
// (1*256+2)*4+3 = 1035. Nothing checks bounds, so x and y must lie inside the image.
std::uint8_t AlphaAt(const platform::DecodedPng& png, int x, int y) {
    return png
        .rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(png.size.width) + static_cast<std::size_t>(x)) *
                  4 +
              3];
}

// Colour channels of every pixel that is not fully transparent.
bool AllGrey(const platform::DecodedPng& png, bool white) {
    // The loop steps four bytes at a time, one pixel per step. A fully transparent pixel is
    // skipped because its colour never shows. An empty image passes.
    for (std::size_t i = 0; i < png.rgba.size(); i += 4) {
        const std::uint8_t r = png.rgba[i], g = png.rgba[i + 1], b = png.rgba[i + 2];
        if (png.rgba[i + 3] == 0) continue;
        // With white set, the grey must also be 255 in every channel.
        if (r != g || g != b || (white && r != 255)) return false;
    }
    return true;
}

TEST(ParticlesImageTest, HoldsThirtyTwoShapedPatternsOf32By32) {
    const platform::DecodedPng png = DecodeStaged("particles.image");
    ASSERT_FALSE(png.rgba.empty());
    EXPECT_EQ(png.patternSize, (IntSize{32, 32})) << "the pattern-size chunk";
    EXPECT_EQ(png.size, (IntSize{256, 128}));
    EXPECT_TRUE(AllGrey(png, false)) << "patterns are white or grey; the particle colour tints them";

    // 256/32 gives 8 columns, and with 128/32 rows that makes 32 patterns. Pattern n sits at
    // column n%8, row n/8, so pattern 10 starts at (64, 32).
    const int columns = png.size.width / 32;
    for (int n = 0; n < columns * (png.size.height / 32); ++n) {
        const int ox = (n % columns) * 32, oy = (n / columns) * 32;
        int strongest = 0, borderMax = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int a = AlphaAt(png, ox + x, oy + y);
                strongest = std::max(strongest, a);
                // Only the outer ring of each 32 by 32 cell is tested here. Any alpha there would
                // be picked up by the neighbouring pattern when sampling is filtered.
                if (x == 0 || y == 0 || x == 31 || y == 31) borderMax = std::max(borderMax, a);
            }
        EXPECT_GE(strongest, 64) << "pattern " << n << " has a visible shape";
        EXPECT_EQ(borderMax, 0) << "pattern " << n << " bleeds into its neighbours";
    }
    // The hard shapes (dot, five-pointed star) are solid in the middle and anti-aliased at the rim.
    for (int n : {1, 7}) {
        const int ox = (n % columns) * 32, oy = (n / columns) * 32;
        EXPECT_EQ(AlphaAt(png, ox + 16, oy + 16), 255) << n;
        int partial = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) partial += (AlphaAt(png, ox + x, oy + y) % 255) != 0 ? 1 : 0;
        EXPECT_GT(partial, 8) << n;
    }
}

TEST(FontRecordsTest, DescriptorCoversPrintableAsciiWithSeparateGlyphs) {
    const platform::DecodedPng page = DecodeStaged("font1.image");
    ASSERT_FALSE(page.rgba.empty());
    EXPECT_EQ(page.patternSize, page.size) << "the page is one pattern";
    EXPECT_TRUE(AllGrey(page, true)) << "glyphs are white; alpha carries them";

    platform::Image image("font1.image", page.size, page.patternSize, page.rgba, true);
    platform::Canvas canvas;
    const std::vector<std::uint8_t> xml = ReadStaged("font1.xml");
    // The descriptor's glyph boxes refer to the page held by image, so the image is built from the
    // decoded page before the font is read.
    const auto font = platform::Font::FromDescriptor(xml, image, canvas);
    ASSERT_NE(font, nullptr);
    EXPECT_GE(font->LineHeight(), 28);
    EXPECT_LE(font->LineHeight(), 44);

    struct Box {
        char32_t c;
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    // This covers printable ASCII, 95 characters. The space needs an advance but has no ink, so it
    // skips the box checks.
    for (char32_t c = 32; c <= 126; ++c) {
        const platform::FontGlyph* g = font->FindGlyph(c);
        ASSERT_NE(g, nullptr) << "character " << static_cast<int>(c);
        EXPECT_GT(g->xadvance, 0) << static_cast<int>(c);
        if (c == U' ') continue;
        EXPECT_GT(g->width, 0) << static_cast<int>(c);
        EXPECT_GT(g->height, 0) << static_cast<int>(c);
        // The checks on x, y and the far edges keep a one-pixel margin inside the page on every
        // side.
        EXPECT_GE(g->x, 1);
        EXPECT_GE(g->y, 1);
        EXPECT_LE(g->x + g->width, page.size.width - 1) << static_cast<int>(c);
        EXPECT_LE(g->y + g->height, page.size.height - 1) << static_cast<int>(c);
        boxes.push_back({c, g->x, g->y, g->x + g->width, g->y + g->height});
    }
    // At least one transparent pixel between any two glyphs, so filtering does not mix them.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // The boxes are half-open, since x1 is x plus width. Demanding a.x1 + 1 <= b.x0 leaves
            // at least one empty column: with a.x1 10 and b.x0 11, column 10 belongs to neither
            // glyph.
            const bool apart = a.x1 + 1 <= b.x0 || b.x1 + 1 <= a.x0 || a.y1 + 1 <= b.y0 || b.y1 + 1 <= a.y0;
            EXPECT_TRUE(apart) << static_cast<int>(a.c) << " and " << static_cast<int>(b.c);
        }
    // A bold sans: a capital is wider than a lower-case i, and the letters are inked.
    EXPECT_GT(font->MeasureText(U"W"), font->MeasureText(U"i"));
    const platform::FontGlyph* m = font->FindGlyph(U'M');
    int inked = 0;
    // The count covers pixels above half alpha inside M's box, and a bold M must ink more than a
    // quarter of that box.
    for (int y = m->y; y < m->y + m->height; ++y)
        for (int x = m->x; x < m->x + m->width; ++x) inked += AlphaAt(page, x, y) > 128 ? 1 : 0;
    EXPECT_GT(inked, m->width * m->height / 4);
}

TEST(FontRecordsTest, ShowLoadsTheFontFromThePackedArchive) {
    // As start-up does: the page from the archive into the image list, then the
    // descriptor through the font list, from the folder the programs run in.
    const fs::path programFolder = fs::path(QV_MEDIA_STAGE).parent_path() / "bin";
    platform::MediaArchive archive(programFolder / "media.asdb");
    platform::ImageList images;
    platform::Canvas canvas;
    ASSERT_GE(images.AddImageFromArchive("font1.image", archive, true), 0);
    platform::FontList fonts(images, canvas, programFolder);
    // The name before the bar is the archive and the part after it is the record inside it. Index
    // 0 is expected because this is the first font in a new list.
    const std::int32_t index = fonts.LoadFont("media.asdb | font1.xml", "font1.image");
    ASSERT_EQ(index, 0);
    EXPECT_GT(fonts.FontAt(index)->MeasureText(U"Happy   Birthday   Glimmerax"), 300);
    // The logo is packed too, as the program carries it; the icons are not.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(archive.ReadRecord("logo.bmp", bytes));
    EXPECT_EQ(bytes, ReadStaged("logo.bmp"));
    // The icon has to be absent: the archive carries only what the show loads.
    EXPECT_FALSE(archive.ReadRecord("quorvane-48.png", bytes));
}

TEST(ShotImageTest, OnePictureOnATransparentBackground) {
    const platform::DecodedPng png = DecodeStaged("shot.image");
    ASSERT_FALSE(png.rgba.empty());
    EXPECT_GE(png.size.width, 256);
    EXPECT_LE(png.size.width, 320);
    EXPECT_EQ(png.patternSize, png.size) << "one pattern, no pattern-size chunk";
    const int w = png.size.width, h = png.size.height;
    // All four corners must be transparent, which shows the picture sits on a clear background.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_EQ(AlphaAt(png, x, y), 0) << x << "," << y;
    int opaque = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) opaque += AlphaAt(png, x, y) == 255 ? 1 : 0;
    EXPECT_GT(opaque, w * h / 4) << "the picture fills a good part of its square";
}

// These are the few BMP header values the logo test checks. The palette entries hold colour bytes
// only, with the reserved byte masked off.
struct BmpFacts {
    std::int32_t width = 0, height = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t palette0 = 0, palette1 = 0;
};

// Width is read at offset 18, height at 22 and the bit count at 28. The palette follows the
// 14-byte file header plus the info header, whose size is stored at offset 14. A 40-byte info
// header puts the palette at 54, and its two entries end at 62. Nothing checks bounds, so the
// caller must check the size first.
BmpFacts ReadHeader(const std::vector<std::uint8_t>& b) {
    const auto u32 = [&](std::size_t o) {
        std::uint32_t v = 0;
        std::memcpy(&v, &b[o], 4);
        return v;
    };
    BmpFacts f;
    f.width = static_cast<std::int32_t>(u32(18));
    f.height = static_cast<std::int32_t>(u32(22));
    f.bitsPerPixel = static_cast<std::uint16_t>(b[28] | (b[29] << 8));
    const std::size_t palette = 14 + u32(14);
    f.palette0 = u32(palette) & 0xFFFFFF;
    f.palette1 = u32(palette + 4) & 0xFFFFFF;
    return f;
}

TEST(LogoBitmapTest, OneBitLetteringFillsItsBoundsExactly) {
    const std::vector<std::uint8_t> bmp = ReadStaged("logo.bmp");
    // 62 bytes are the smallest size that ReadHeader reads in full: 14 + 40 + two 4-byte palette
    // entries.
    ASSERT_GT(bmp.size(), 62u);
    ASSERT_EQ(bmp[0], 'B');
    ASSERT_EQ(bmp[1], 'M');
    const BmpFacts f = ReadHeader(bmp);
    EXPECT_EQ(f.width, 697);
    EXPECT_EQ(f.height, 84);
    EXPECT_EQ(f.bitsPerPixel, 1);
    EXPECT_EQ(f.palette0, 0xFFFFFFu) << "entry 0 white";
    EXPECT_EQ(f.palette1, 0x000000u) << "entry 1 black";

    const auto bitmap = platform::Bitmap::FromBmp(bmp);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 697);
    ASSERT_EQ(bitmap->Height(), 84);
    // Each bound starts past the opposite edge, so the first black pixel sets all four. If no
    // pixel is black, right stays -1.
    int left = 697, right = -1, top = 84, bottom = -1, black = 0;
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 697; ++x) {
            const std::int32_t p = bitmap->Pixel(x, y);
            // Pixel gives only two values for this bitmap: 0 for black and 0x00FFFFFF for white.
            // Anything else fails at once.
            ASSERT_TRUE(p == 0 || p == 0x00FFFFFF) << x << "," << y << ": " << p;
            if (p != 0) continue;
            ++black;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_EQ(left, 12);
    EXPECT_EQ(right, 687);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(bottom, 78);
    // Nine bold capitals cover a good part of their box, but far from all of it.
    EXPECT_GT(black, 676 * 74 / 4);
    EXPECT_LT(black, 676 * 74 * 3 / 4);
}

TEST(LogoBitmapTest, ProgramCarriesTheGeneratedBitmap) {
    const std::vector<std::uint8_t> staged = ReadStaged("logo.bmp");
    const std::span<const std::uint8_t> compiled = LogoBitmapBytes();
    ASSERT_FALSE(staged.empty());
    // std::equal with four iterators also fails when the lengths differ, so the embedded bytes
    // must match the staged file exactly.
    EXPECT_TRUE(std::equal(compiled.begin(), compiled.end(), staged.begin(), staged.end()));
}

// The records the greeting's rules make for the show itself keep the exact bytes
// the tools made before those rules served any other name: the logo and the
// font of printable ASCII. (A FreeType that renders differently shows here first.)
TEST(DefaultGreetingRecordsTest, LogoAndFontKeepTheirBytes) {
    // Each record is pinned by its size and its CRC-32, so any change to a byte fails the test.
    const struct {
        const char* name;
        std::size_t size;
        std::uint32_t crc;
    } records[] = {
        {"logo.bmp", 7454, 0x8573b207},
        {"font1.image", 21319, 0xa5e341cf},
        {"font1.xml", 18494, 0x30a6b42c},
    };
    for (const auto& record : records) {
        const std::string bytes = testsupport::ReadFile(testsupport::MediaRecordPath(record.name));
        EXPECT_EQ(bytes.size(), record.size) << record.name;
        EXPECT_EQ(Crc32(bytes), record.crc) << record.name;
    }
}

TEST(DefaultGreetingRecordsTest, TheGreetingRecordIsTodaysGreeting) {
    Greeting greeting;
    std::string error;
    ASSERT_TRUE(ReadGreetingRecord(ReadStaged("greeting.xml"), greeting, error)) << error;
    // Greeting's equality operator decides the match, so the staged record must parse to exactly
    // DefaultGreeting().
    EXPECT_EQ(greeting, DefaultGreeting());
}

}  // namespace

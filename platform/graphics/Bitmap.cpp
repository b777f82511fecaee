#include "platform/graphics/Bitmap.hpp"

#include <bit>
#include <limits>

namespace platform {

namespace {

// Larger bitmaps are refused rather than decoded into gigabytes.
constexpr std::uint64_t kMaxPixels = 1u << 26;

constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

// The size of the old core header; any other info header is 40 bytes or more.
constexpr std::uint64_t kCoreHeaderSize = 12;

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::uint32_t U8(std::uint64_t at) const { return bytes_[at]; }
    std::uint32_t U16(std::uint64_t at) const { return bytes_[at] | (bytes_[at + 1] << 8); }
    std::uint32_t U32(std::uint64_t at) const {
        return bytes_[at] | (bytes_[at + 1] << 8) | (bytes_[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
    }
    std::int32_t I32(std::uint64_t at) const { return std::bit_cast<std::int32_t>(U32(at)); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The value of the bits of `mask` in `value`, widened or narrowed to 8 bits.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    std::uint32_t v = (value & mask) >> shift;
    if (width >= 8) return v >> (width - 8);
    // Repeat the bits so that a full channel maps to 255.
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return out >> (filled - 8);
}

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// What the headers say about the pixels, filled in step by step.
struct BmpFormat {
    std::uint64_t dataOffset = 0;  // where the rows start
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive once CheckFormat has taken the row order from its sign
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kCompressionRgb;
    std::uint64_t paletteAt = 0;
    std::uint64_t paletteCount = 0;      // 0: as many as the bits can index
    std::uint64_t paletteEntry = 4;      // bytes per palette entry
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

bool Paletted(std::uint32_t bits) { return bits == 1 || bits == 4 || bits == 8; }

// The file header: the signature, where the rows start, and the size of the info
// header, which must lie within the bytes.
bool ReadFileHeader(const ByteReader& in, BmpFormat& format, std::uint64_t& infoSize) {
    if (!in.Has(0, 18) || in.U8(0) != 'B' || in.U8(1) != 'M') return false;
    format.dataOffset = in.U32(10);
    infoSize = in.U32(14);
    if (infoSize < kCoreHeaderSize || !in.Has(14, infoSize)) return false;
    format.paletteAt = 14 + infoSize;
    return true;
}

// The old core header: 16-bit sizes, 3-byte palette entries, no compression.
bool ReadCoreHeader(const ByteReader& in, BmpFormat& format) {
    format.width = in.U16(18);
    format.height = static_cast<std::int16_t>(in.U16(20));
    if (in.U16(22) != 1) return false;
    format.bits = in.U16(24);
    format.paletteEntry = 3;
    return true;
}

// An info header of 40 bytes or more. Bit-field masks lie in the header when it
// is long enough to hold them, else right after it, before the palette.
bool ReadInfoHeader(const ByteReader& in, std::uint64_t infoSize, BmpFormat& format) {
    if (infoSize < 40) return false;
    format.width = in.I32(18);
    format.height = in.I32(22);
    if (in.U16(26) != 1) return false;
    format.bits = in.U16(28);
    format.compression = in.U32(30);
    format.paletteCount = in.U32(46);
    if (format.compression == kCompressionBitFields) {
        std::uint64_t masksAt = 54;
        if (infoSize < 52) {
            if (!in.Has(format.paletteAt, 12)) return false;
            masksAt = format.paletteAt;
            format.paletteAt += 12;
        }
        for (int i = 0; i < 3; ++i) format.masks[i] = in.U32(masksAt + 4 * static_cast<std::uint64_t>(i));
        return true;
    }
    return format.compression == kCompressionRgb;  // run-length and embedded formats are not read
}

// Refuses depths, compressions and sizes this class does not read; takes the row
// order from the sign of the height.
bool CheckFormat(BmpFormat& format) {
    const std::uint32_t bits = format.bits;
    if (!Paletted(bits) && bits != 16 && bits != 24 && bits != 32) return false;
    if (format.compression == kCompressionBitFields && bits != 16 && bits != 32) return false;
    if (format.compression == kCompressionRgb && bits == 16) {  // uncompressed 16 bits are 5-5-5
        format.masks[0] = 0x7C00;
        format.masks[1] = 0x03E0;
        format.masks[2] = 0x001F;
    }
    if (format.width <= 0 || format.height == 0 || format.height == std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    format.topDown = format.height < 0;
    if (format.topDown) format.height = -format.height;
    return static_cast<std::uint64_t>(format.width) * static_cast<std::uint64_t>(format.height) <= kMaxPixels;
}

// The palette of a paletted bitmap (none for the others); a count of 0 or beyond
// what the bits can index means all of them.
bool ReadPalette(const ByteReader& in, const BmpFormat& format, std::vector<std::uint32_t>& palette) {
    if (!Paletted(format.bits)) return true;
    const std::uint64_t full = 1u << format.bits;
    const std::uint64_t count = format.paletteCount == 0 || format.paletteCount > full ? full : format.paletteCount;
    if (!in.Has(format.paletteAt, count * format.paletteEntry)) return false;
    palette.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = format.paletteAt + i * format.paletteEntry;
        palette[i] = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
    }
    return true;
}

// The colour of pixel `x` of the row that starts at `line`.
std::uint32_t PixelColour(const ByteReader& in, const BmpFormat& format, const std::vector<std::uint32_t>& palette,
                          std::uint64_t line, std::uint64_t x) {
    const std::uint32_t bits = format.bits;
    if (Paletted(bits)) {
        const std::uint64_t bit = x * bits;
        const std::uint32_t byte = in.U8(line + bit / 8);
        const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
        // An index beyond the palette reads as black.
        return index < palette.size() ? palette[index] : 0;
    }
    if (bits == 24) {
        const std::uint64_t at = line + x * 3;
        return Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
    }
    if (bits == 32 && format.compression == kCompressionRgb) {
        const std::uint64_t at = line + x * 4;
        return Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
    }
    const std::uint32_t value = bits == 16 ? in.U16(line + x * 2) : in.U32(line + x * 4);
    return Rgb(Channel(value, format.masks[0]), Channel(value, format.masks[1]), Channel(value, format.masks[2]));
}

// Every row, which must all lie within the bytes (each padded to 4 bytes), into
// pixels top row first.
bool ReadRows(const ByteReader& in, const BmpFormat& format, const std::vector<std::uint32_t>& palette,
              std::vector<std::uint32_t>& pixels) {
    const std::uint64_t stride = (static_cast<std::uint64_t>(format.width) * format.bits + 31) / 32 * 4;
    if (!in.Has(format.dataOffset, stride * static_cast<std::uint64_t>(format.height))) return false;
    const auto w = static_cast<std::int32_t>(format.width);
    const auto h = static_cast<std::int32_t>(format.height);
    pixels.resize(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height));
    for (std::int32_t row = 0; row < h; ++row) {
        const std::uint64_t line = format.dataOffset +
                                   stride * static_cast<std::uint64_t>(format.topDown ? row : h - 1 - row);
        std::uint32_t* out = &pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w)];
        for (std::int32_t x = 0; x < w; ++x) {
            out[x] = PixelColour(in, format, palette, line, static_cast<std::uint64_t>(x));
        }
    }
    return true;
}

}  // namespace

Bitmap::Bitmap(IntSize size, std::vector<std::uint32_t> pixels) : size_(size), pixels_(std::move(pixels)) {
    const std::uint64_t needed = size_.width > 0 && size_.height > 0 ? static_cast<std::uint64_t>(size_.width) *
                                                                           static_cast<std::uint64_t>(size_.height)
                                                                     : 0;
    if (needed == 0) size_ = IntSize{};
    pixels_.resize(needed, 0);
}

std::int32_t Bitmap::Pixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return -1;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) +
                           static_cast<std::size_t>(x);
    return static_cast<std::int32_t>(pixels_[at] & 0x00FFFFFFu);
}

std::unique_ptr<Bitmap> Bitmap::FromBmp(std::span<const std::uint8_t> bytes) {
    const ByteReader in(bytes);
    BmpFormat format;
    std::uint64_t infoSize = 0;
    if (!ReadFileHeader(in, format, infoSize)) return nullptr;
    const bool headerRead = infoSize == kCoreHeaderSize ? ReadCoreHeader(in, format)
                                                        : ReadInfoHeader(in, infoSize, format);
    if (!headerRead || !CheckFormat(format)) return nullptr;
    std::vector<std::uint32_t> palette;
    if (!ReadPalette(in, format, palette)) return nullptr;
    std::vector<std::uint32_t> pixels;
    if (!ReadRows(in, format, palette, pixels)) return nullptr;
    return std::make_unique<Bitmap>(
        IntSize{static_cast<std::int32_t>(format.width), static_cast<std::int32_t>(format.height)}, std::move(pixels));
}

}  // namespace platform

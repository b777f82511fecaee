#include "platform/graphics/Bitmap.hpp"

#include <bit>
#include <limits>

namespace platform {

namespace {

// Larger bitmaps are refused rather than decoded into gigabytes.
constexpr std::uint64_t kMaxPixels = 1u << 26;

constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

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
    if (!in.Has(0, 18) || in.U8(0) != 'B' || in.U8(1) != 'M') return nullptr;
    const std::uint64_t dataOffset = in.U32(10);
    const std::uint64_t headerSize = in.U32(14);
    if (headerSize < 12 || !in.Has(14, headerSize)) return nullptr;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kCompressionRgb;
    std::uint64_t paletteCount = 0;
    std::uint64_t paletteEntry = 4;
    std::uint32_t masks[3] = {0, 0, 0};
    std::uint64_t paletteAt = 14 + headerSize;

    if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
        width = in.U16(18);
        height = static_cast<std::int16_t>(in.U16(20));
        if (in.U16(22) != 1) return nullptr;
        bits = in.U16(24);
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return nullptr;
        width = in.I32(18);
        height = in.I32(22);
        if (in.U16(26) != 1) return nullptr;
        bits = in.U16(28);
        compression = in.U32(30);
        paletteCount = in.U32(46);
        if (compression == kCompressionBitFields) {
            if (headerSize >= 52) {
                masks[0] = in.U32(54);
                masks[1] = in.U32(58);
                masks[2] = in.U32(62);
            } else {
                if (!in.Has(paletteAt, 12)) return nullptr;
                masks[0] = in.U32(paletteAt);
                masks[1] = in.U32(paletteAt + 4);
                masks[2] = in.U32(paletteAt + 8);
                paletteAt += 12;
            }
        } else if (compression != kCompressionRgb) {
            return nullptr;  // run-length and embedded formats are not read
        }
    }

    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 16 && bits != 24 && bits != 32) return nullptr;
    if (compression == kCompressionBitFields && bits != 16 && bits != 32) return nullptr;
    if (compression == kCompressionRgb && bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return nullptr;
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) return nullptr;

    std::vector<std::uint32_t> palette;
    if (paletted) {
        const std::uint64_t full = 1u << bits;
        if (paletteCount == 0 || paletteCount > full) paletteCount = full;
        if (!in.Has(paletteAt, paletteCount * paletteEntry)) return nullptr;
        palette.resize(paletteCount);
        for (std::uint64_t i = 0; i < paletteCount; ++i) {
            const std::uint64_t at = paletteAt + i * paletteEntry;
            palette[i] = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
        }
    }

    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (!in.Has(dataOffset, stride * static_cast<std::uint64_t>(height))) return nullptr;

    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t row = 0; row < h; ++row) {
        const std::uint64_t line = dataOffset + stride * static_cast<std::uint64_t>(topDown ? row : h - 1 - row);
        std::uint32_t* out = &pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w)];
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint64_t ux = static_cast<std::uint64_t>(x);
            std::uint32_t colour = 0;
            if (paletted) {
                const std::uint64_t bit = ux * bits;
                const std::uint32_t byte = in.U8(line + bit / 8);
                const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
                // An index beyond the palette reads as black.
                colour = index < palette.size() ? palette[index] : 0;
            } else if (bits == 24) {
                const std::uint64_t at = line + ux * 3;
                colour = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
            } else if (bits == 32 && compression == kCompressionRgb) {
                const std::uint64_t at = line + ux * 4;
                colour = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
            } else {
                const std::uint32_t value = bits == 16 ? in.U16(line + ux * 2) : in.U32(line + ux * 4);
                colour = Rgb(Channel(value, masks[0]), Channel(value, masks[1]), Channel(value, masks[2]));
            }
            out[x] = colour;
        }
    }
    return std::make_unique<Bitmap>(IntSize{w, h}, std::move(pixels));
}

}  // namespace platform

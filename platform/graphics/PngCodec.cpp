/*
 * Turns PNG bytes into 8-bit RGBA and back through libspng, each context owned by a unique_ptr so
 * every early return frees it. Decoding pulls rows one at a time into a buffer that grows only as
 * rows arrive, insists on exactly the byte count the header implies, reads on to the end chunk,
 * and only then takes a `pattern-size` text chunk that fits inside the image. Encoding builds the
 * PNG in memory, adding that chunk for a positive pattern size. The file overload encodes first
 * and opens the file only after that succeeds.
 */
#include "platform/graphics/PngCodec.hpp"

#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace platform {

namespace {

// Frees the context with libspng's own call when a Context goes out of scope.
struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// "WxH" with two positive whole numbers; anything else is ignored.
bool ParsePatternSize(const char* text, std::size_t length, IntSize& out) {
    const std::string value(text, length);
    const auto x = value.find('x');
    // The first 'x' needs text on both sides: "x4", "4x" and "x" are refused here, while "4x4x4"
    // gets past this check and fails the digit test on "4x4".
    if (x == std::string::npos || x == 0 || x + 1 >= value.size()) return false;
    long parts[2] = {0, 0};
    const std::string pieces[2] = {value.substr(0, x), value.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        // Digits only and at most six per side, so stol sees no sign or space and cannot overflow,
        // and the later cast to int32 keeps the value.
        if (pieces[i].size() > 6) return false;
        for (char c : pieces[i]) {
            if (c < '0' || c > '9') return false;
        }
        parts[i] = std::stol(pieces[i]);
        // Zero sides such as "0x5" or "000x5" are refused.
        if (parts[i] <= 0) return false;
    }
    out = IntSize{static_cast<std::int32_t>(parts[0]), static_cast<std::int32_t>(parts[1])};
    return true;
}

}  // namespace

bool DecodePng(std::span<const std::uint8_t> bytes, DecodedPng& out) {
    out = DecodedPng{};
    Context ctx(spng_ctx_new(0));
    if (!ctx || bytes.empty()) return false;
    // The sides are capped before any pixels are decoded, and chunk data is bounded (1 MiB and 8
    // MiB).
    spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
    spng_set_chunk_limits(ctx.get(), 1 << 20, 8 << 20);
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return false;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return false;
    std::size_t length = 0;
    // For RGBA8 the length is width × height × 4: 4096 × 4096 gives exactly the 64 MiB limit and
    // passes, 4097 × 4096 fails.
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length) != 0 || length > kMaxPngBytes) return false;
    // The header's size is a claim: the pixels grow row by row as the data really
    // decodes, so a short file that claims a large image costs no more than it holds.
    const std::size_t rowBytes = static_cast<std::size_t>(ihdr.width) * 4;
    // Progressive mode only starts the decode, with no output buffer; rows are then pulled one by
    // one below, and the tRNS flag turns a transparency chunk into alpha.
    if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
        return false;
    }
    std::vector<std::uint8_t> rgba;
    for (;;) {
        spng_row_info row{};
        const int status = spng_get_row_info(ctx.get(), &row);
        if (status == SPNG_EOI) break;
        if (status != 0) return false;
        // An interlaced image visits its rows in passes: make room up to this one.
        const std::size_t end = (static_cast<std::size_t>(row.row_num) + 1) * rowBytes;
        // Capacity at least doubles but never passes `length`: at capacity 40 and end 80 it
        // becomes min(length, 80).
        if (rgba.capacity() < end) rgba.reserve(std::min(length, std::max(end, 2 * rgba.capacity())));
        // A later interlace pass that returns to an earlier row needs no growth, so the size only
        // ever grows.
        if (rgba.size() < end) rgba.resize(end);
        const int decoded = spng_decode_row(ctx.get(), rgba.data() + end - rowBytes, rowBytes);
        if (decoded == SPNG_EOI) break;
        if (decoded != 0) return false;
    }
    // Anything other than exactly `length` bytes, such as a stream that stopped early, is a
    // failure.
    if (rgba.size() != length) return false;
    // The pixels can be whole while the file is not: read on to the end chunk.
    if (spng_decode_chunks(ctx.get()) != 0) return false;

    // The size and pixels are set only after every check, so on failure `out` stays the empty
    // value set at the start.
    out.size = IntSize{static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height)};
    out.patternSize = out.size;
    std::uint32_t textCount = 0;
    // The first call only counts the text chunks; the second fills the vector.
    if (spng_get_text(ctx.get(), nullptr, &textCount) == 0 && textCount > 0) {
        std::vector<spng_text> texts(textCount);
        if (spng_get_text(ctx.get(), texts.data(), &textCount) == 0) {
            for (const spng_text& t : texts) {
                IntSize pattern;
                // A valid chunk that fits replaces any earlier one; a pattern larger than the
                // image leaves the whole image as the pattern.
                if (std::strcmp(t.keyword, "pattern-size") == 0 && ParsePatternSize(t.text, t.length, pattern) &&
                    pattern.width <= out.size.width && pattern.height <= out.size.height) {
                    out.patternSize = pattern;
                }
            }
        }
    }
    out.rgba = std::move(rgba);
    return true;
}

bool EncodePng(std::vector<std::uint8_t>& out, IntSize size, std::span<const std::uint8_t> rgba, IntSize patternSize) {
    out.clear();
    // The sizes are multiplied as size_t, so large sides cannot overflow int before the
    // comparison.
    if (size.width <= 0 || size.height <= 0 ||
        rgba.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4) {
        return false;
    }
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return false;
    // Encoding to a buffer keeps the PNG in memory, fetched afterwards with spng_get_png_buffer.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(size.width);
    ihdr.height = static_cast<std::uint32_t>(size.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = 6;  // truecolour with alpha
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return false;
    // Declared at function scope so the string that `text.text` points at stays alive through the
    // encode below.
    std::string value;
    spng_text text{};
    if (patternSize.width > 0 && patternSize.height > 0) {
        value = std::to_string(patternSize.width) + "x" + std::to_string(patternSize.height);
        // The keyword is a fixed array; snprintf fits and terminates it.
        std::snprintf(text.keyword, sizeof text.keyword, "%s", "pattern-size");
        text.type = SPNG_TEXT;
        text.length = value.size();
        text.text = value.data();
        if (spng_set_text(ctx.get(), &text, 1) != 0) return false;
    }
    if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) return false;
    std::size_t length = 0;
    int error = 0;
    // The caller owns the returned buffer: it is copied into `out` and released with free.
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (buffer == nullptr || error != 0) return false;
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    out.assign(begin, begin + length);
    std::free(buffer);
    return true;
}

bool EncodePng(const std::filesystem::path& file, IntSize size, std::span<const std::uint8_t> rgba,
               IntSize patternSize) {
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(bytes, size, rgba, patternSize)) return false;
    // A stream opened by path takes any file name on every system (fopen takes
    // narrow names in the ANSI code page on Windows).
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Closing flushes the stream, so a write that failed only on flush still shows up in fail().
    return !out.fail();
}

}  // namespace platform

/*
 * Turns bytes into base64 text and text back into bytes, in the standard alphabet or the URL one.
 * Both directions run a bit accumulator. Encoding shifts in eight bits per byte and takes out six
 * per character; decoding does the reverse. Only the standard form pads on output or strips
 * padding on input.
 */
#include "greeting/Base64.hpp"

#include <cstdint>

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

char Digit(std::uint32_t sextet, Base64Form form) {
    if (sextet < 62) return kLetters[sextet];
    if (form == Base64Form::Url) return sextet == 62 ? '-' : '_';
    return sextet == 62 ? '+' : '/';
}

int Sextet(char c, Base64Form form) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == (form == Base64Form::Url ? '-' : '+')) return 62;
    if (c == (form == Base64Form::Url ? '_' : '/')) return 63;
    return -1;
}

}  // namespace

std::string Base64(std::string_view bytes, Base64Form form) {
    std::string out;
    // Four characters per three bytes, rounded up: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            // Only the low `count` + 6 bits are read; older bits shift off the top of the 32 and
            // are never needed again.
            out += Digit((bits >> count) & 0x3F, form);
        }
    }
    // One byte left over leaves count 2, shifted up by 4 into a final character; two bytes left
    // over leave count 4, shifted up by 2.
    if (count > 0) out += Digit((bits << (6 - count)) & 0x3F, form);
    // One input byte gives 2 characters, so (4 - 2) % 4 = 2 '=' follow.
    if (form == Base64Form::Standard) out.append((4 - out.size() % 4) % 4, '=');
    return out;
}

bool FromBase64(std::string_view text, Base64Form form, std::string& bytes, std::size_t& badAt) {
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    std::size_t end = text.size();
    if (form == Base64Form::Standard && end % 4 == 0) {
        // At most two '=' are trimmed, and only from text whose length is a multiple of four; any
        // other '=' fails in Sextet.
        for (int padding = 0; padding < 2 && end > 0 && text[end - 1] == '='; ++padding) --end;
    }
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Trimmed padding positions count as valid but are skipped below, so an '=' before `end`
        // is reported through `badAt`.
        const int sextet = i < end ? Sextet(text[i], form) : 0;
        if (sextet < 0) {
            badAt = i;
            return false;
        }
        if (i >= end) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Bits left in `count` below eight at the end are dropped.
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return true;
}

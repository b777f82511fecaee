#pragma once
// The CRC-32 of ZIP entries and PNG chunks (reflected polynomial 0xEDB88320),
// for tests that write such files byte by byte.
#include <cstdint>
#include <string_view>

inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/*
 * Advances one shared 32-bit linear congruential seed per draw, wrapping mod 2^32; tests can read
 * or reset it.
 */
#include "platform/core/Random.hpp"

namespace {
std::uint32_t g_seed = 0;
}

std::int32_t RandomInt(std::int32_t range) {
    g_seed = g_seed * 134775813u + 1u;
    // Since seed < 2^32, the high half of seed × range always lies in [0, range).
    const std::uint64_t product = static_cast<std::uint64_t>(g_seed) * static_cast<std::uint32_t>(range);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product >> 32));
}

std::uint32_t RandomIntSeed() { return g_seed; }

void ResetRandomInt(std::uint32_t seed) { g_seed = seed; }

#pragma once
// The process-wide integer generator. Every run draws the same sequence, and the
// star field, the show timeline and the particle systems share it in call order.
#include <cstdint>

// seed := seed × 134775813 + 1 (mod 2^32); result := high 32 bits of seed × range.
// RandomInt(0) is 0. Callers pass range ≥ 0.
std::int32_t RandomInt(std::int32_t range);

std::uint32_t RandomIntSeed();                // for tests: the draws made so far show in it
void ResetRandomInt(std::uint32_t seed = 0);  // for tests

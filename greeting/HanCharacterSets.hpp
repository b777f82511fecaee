#pragma once
// Which of the CJK Unified Ideographs the two Chinese character sets hold:
// GB2312, the simplified set, and Big5, the traditional one. A Chinese text
// that holds a character only Big5 has is written in traditional characters.
// The tables (HanCharacterSets.cpp) are made by scripts/make-han-sets.
#include <cstdint>

inline constexpr char32_t kHanSetFirst = 0x4E00, kHanSetLast = 0x9FFF;
inline constexpr std::uint32_t kHanSetWords = (kHanSetLast - kHanSetFirst + 1) / 32;

bool InGb2312(char32_t c);
bool InBig5(char32_t c);

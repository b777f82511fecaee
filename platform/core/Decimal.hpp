#pragma once
// Decimal numbers in text, read the same way on every system and in every locale,
// and rounded once, exactly, to a binary format of any precision up to 64 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Extended.hpp"

// value = digits × 10^exponent10, without a sign.
struct DecimalNumber {
    std::string digits;           // significant digits, no leading or trailing zeros; empty for 0
    std::int64_t exponent10 = 0;  // saturated far beyond anything that can be rounded
    bool truncated = false;       // non-zero digits beyond kKeptDigits were dropped
};

// Digits kept of a longer number; the rest only count as "something follows". A tie
// between two binary neighbours of 64 bits at or above 10^-330 never needs more.
inline constexpr std::size_t kKeptDigits = 1200;

// Reads from the start of the text: decimal digits with an optional "." among or
// after them (at least one digit in all), then an optional exponent, "e" or "E" with
// an optional sign and at least one digit; an "e" without digits is not read. No
// sign, blanks, "inf" or "nan". Returns the number of characters read, 0 when the
// text does not start with a number.
std::size_t ReadDecimal(std::string_view text, DecimalNumber& number);

// The number rounded to `precision` significand bits, nearest with ties to even,
// with no step finer than 2^minExponent. Magnitudes below 10^-5000 give 0; above
// 10^5000 the result is a significand of 1 with an exponent beyond every format.
RoundedBinary RoundDecimal(const DecimalNumber& number, int precision, std::int32_t minExponent);

float DecimalToFloat(const DecimalNumber& number);    // infinity beyond the range
double DecimalToDouble(const DecimalNumber& number);  // infinity beyond the range
Extended DecimalToExtended(const DecimalNumber& number);

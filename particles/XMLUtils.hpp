#pragma once
// Value readers of the particle documents. A text that is not accepted leaves the
// caller's default; nothing is reported.
#include <cstdint>
#include <string_view>

#include "platform/core/Types.hpp"

namespace platform {
class XmlNode;
}

// Optional leading blanks (spaces, tabs) and sign, then decimal digits in
// −2147483648 .. 2147483647, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X" up to FFFFFFFF, taken as the 32-bit pattern; nothing may follow. False
// (value untouched) when the text is not accepted.
bool TryReadInteger(std::string_view text, std::int32_t& value);
// A decimal number with "." as separator whatever the locale, an optional sign and
// exponent, blanks around it allowed. Values beyond the float32 range, "inf" and
// "nan" are not accepted.
bool TryReadFloat(std::string_view text, float& value);
float ReadFloat(std::string_view text, float defaultValue);
// Degrees in the text, radians in the result: the text read straight into extended
// precision, then value / 180 × π in extended precision, rounded once to float; 0
// when the text is not accepted as a float.
float ReadAngle(std::string_view text);
// The text equals the lower-case word, ASCII letters compared without regard to case.
bool EqualsLowerCase(std::string_view text, std::string_view lower);
// "true" or "yes" in any letter case.
bool ReadBoolean(std::string_view text);
// "fxuadd" → EffectAdd, "fxushadow" → EffectShadow, "fxumultiply" →
// EffectMultiply, in any letter case; anything else EffectBlend.
DrawEffect ReadDrawEffect(std::string_view text);
// Attributes "x" and "y" as floats, each falling back to the default's coordinate;
// the default itself when the element is none.
Point2 ReadPoint2(const platform::XmlNode* element, Point2 defaultValue);
Point2 ReadPoint2OrZero(const platform::XmlNode* element);

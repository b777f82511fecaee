#include "particles/XMLUtils.hpp"

#include <cmath>
#include <string>

#include "platform/core/Decimal.hpp"
#include "platform/core/Extended.hpp"
#include "platform/media/XmlReader.hpp"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Moves past leading blanks and one sign; true when the sign is "-".
bool SkipBlanksAndSign(std::string_view text, std::size_t& i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
    return false;
}

// Blanks around, an optional sign, then a decimal number that takes the rest: digits
// or a point must come first, so no second sign, "inf" or "nan".
bool ReadSignedDecimal(std::string_view text, bool& negative, DecimalNumber& decimal) {
    std::size_t last = text.size();
    while (last > 0 && IsBlank(text[last - 1])) --last;
    std::size_t first = 0;
    negative = SkipBlanksAndSign(text.substr(0, last), first);
    const std::string_view number = text.substr(first, last - first);
    if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.')) return false;
    return ReadDecimal(number, decimal) == number.size();
}

}  // namespace

bool EqualsLowerCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool TryReadInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(text, i);
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) return false;  // no digits

    // Accumulated in 64 bits and refused as soon as it leaves the accepted range.
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    for (; i < text.size(); ++i) {
        const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;  // anything after the digits
        magnitude = magnitude * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return false;
    }
    // A hexadecimal value is a 32-bit pattern; a sign before it negates the pattern.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool TryReadFloat(std::string_view text, float& value) {
    bool negative = false;
    DecimalNumber decimal;
    if (!ReadSignedDecimal(text, negative, decimal)) return false;
    // Rounded once to float; beyond its range the text is refused. A value too small
    // for a float becomes 0 when a double still holds it, and is refused otherwise.
    float parsed = DecimalToFloat(decimal);
    if (std::isinf(parsed)) return false;
    if (parsed == 0.0f && !decimal.digits.empty()) {
        const double wide = DecimalToDouble(decimal);
        if (wide == 0.0) return false;
        parsed = static_cast<float>(wide);
    }
    value = negative ? -parsed : parsed;
    return true;
}

float ReadFloat(std::string_view text, float defaultValue) {
    float value = defaultValue;
    TryReadFloat(text, value);
    return value;
}

float ReadAngle(std::string_view text) {
    // Accepted as a float is, but the value is read from the text again straight into
    // extended precision: through a float first, about a quarter of the angles with
    // decimals would end one unit in the last place away.
    float degrees = 0.0f;
    if (!TryReadFloat(text, degrees)) return 0.0f;
    bool negative = false;
    DecimalNumber decimal;
    ReadSignedDecimal(text, negative, decimal);
    const Extended exact = DecimalToExtended(decimal);
    return ((negative ? -exact : exact) / Extended::FromInt(180) * ExtendedPi()).ToFloat();
}

bool ReadBoolean(std::string_view text) { return EqualsLowerCase(text, "true") || EqualsLowerCase(text, "yes"); }

DrawEffect ReadDrawEffect(std::string_view text) {
    if (EqualsLowerCase(text, "fxuadd")) return EffectAdd;
    if (EqualsLowerCase(text, "fxushadow")) return EffectShadow;
    if (EqualsLowerCase(text, "fxumultiply")) return EffectMultiply;
    return EffectBlend;
}

Point2 ReadPoint2(const platform::XmlNode* element, Point2 defaultValue) {
    if (element == nullptr) return defaultValue;
    return Point2{ReadFloat(platform::AttributeText(element, "x"), defaultValue.x),
                  ReadFloat(platform::AttributeText(element, "y"), defaultValue.y)};
}

Point2 ReadPoint2OrZero(const platform::XmlNode* element) { return ReadPoint2(element, Point2{}); }

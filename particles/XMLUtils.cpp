#include "particles/XMLUtils.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>

#include "platform/media/XmlReader.hpp"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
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

std::int32_t ReadInteger(std::string_view text, std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    TryReadInteger(text, value);
    return value;
}

Colour ReadColour(std::string_view text) { return static_cast<Colour>(ReadInteger(text, 0)); }

bool TryReadFloat(std::string_view text, float& value) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    std::string_view number = text.substr(first, last - first);
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    // Digits or a point must come first: no second sign, no "inf" or "nan".
    if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.')) return false;

    const char* end = number.data() + number.size();
    float parsed = 0.0f;
    const auto [stop, error] = std::from_chars(number.data(), end, parsed, std::chars_format::general);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) return false;
    if (error == std::errc::result_out_of_range) {
        // Beyond the float range is refused; a value too small for it becomes 0 or
        // the nearest subnormal.
        double wide = 0.0;
        const auto [wideStop, wideError] = std::from_chars(number.data(), end, wide, std::chars_format::general);
        if (wideStop != end || wideError != std::errc()) return false;
        if (!(std::fabs(wide) < static_cast<double>(std::numeric_limits<float>::min()))) return false;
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
    // decimals would end one unit in the last place away. A stream with the classic
    // locale reads "." whatever the user's locale; unlike from_chars it reads every
    // digit into extended precision on MinGW as well, where from_chars goes through
    // double.
    float degrees = 0.0f;
    if (!TryReadFloat(text, degrees)) return 0.0f;
    std::istringstream number{std::string(text)};
    number.imbue(std::locale::classic());
    long double exact = 0.0L;
    if (!(number >> exact)) exact = degrees;
    return static_cast<float>(exact / 180.0L * std::numbers::pi_v<long double>);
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

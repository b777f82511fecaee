// Decimal, the reader of decimal numbers: where a number ends, digits beyond those
// kept, rounding once to the nearest with ties to even, and agreement with the C++
// library's readers.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "platform/core/Decimal.hpp"
#include "tests/support/NumberTexts.hpp"
#include "tests/support/X87Reference.hpp"

namespace {

// Parses the text and drops the count of characters used, keeping only the number.
DecimalNumber Read(const std::string& text) {
    DecimalNumber number;
    ReadDecimal(text, number);
    return number;
}

// 2^-150 written out in full: half the least float, the tie between 0 and it.
const std::string kHalfLeastFloat =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46";

// Each case gives the characters consumed, the significant digits kept and exponent10, with value
// = digits × 10^exponent10: "000120.0500" uses all 11 characters and keeps "12005" with -2, since
// 120.05 = 12005 × 10^-2. An "e" with no digits after it is not consumed, so "1e-" uses 1. A zero
// keeps no digits and exponent 0. The huge exponent on "1e9…" comes out as 100000000. A sign, a
// leading space or "inf" consumes nothing.
TEST(Decimal, ReadsTheNumberAtTheStartOfTheText) {
    const struct {
        const char* text;
        std::size_t used;
        const char* digits;
        std::int64_t exponent10;
    } cases[] = {
        {"12.5", 4, "125", -1},
        {"000120.0500", 11, "12005", -2},
        {".5", 2, "5", -1},
        {"5.", 2, "5", 0},
        {"1e5", 3, "1", 5},
        {"1E+5", 4, "1", 5},
        {"25e-3x", 5, "25", -3},
        {"1e", 1, "1", 0},
        {"1e+", 1, "1", 0},
        {"1e-", 1, "1", 0},
        {"0x1", 1, "", 0},
        {"0.000", 5, "", 0},
        {"0e99999999999999999", 19, "", 0},
        {"1e99999999999999999", 19, "1", 100000000},
        {".", 0, "", 0},
        {"", 0, "", 0},
        {"e5", 0, "", 0},
        {"-1", 0, "", 0},
        {" 1", 0, "", 0},
        {"inf", 0, "", 0},
    };
    // None of these texts has more digits than are kept, so truncated must stay false for every
    // case.
    for (const auto& c : cases) {
        DecimalNumber number;
        EXPECT_EQ(ReadDecimal(c.text, number), c.used) << '"' << c.text << '"';
        EXPECT_EQ(number.digits, c.digits) << '"' << c.text << '"';
        EXPECT_EQ(number.exponent10, c.exponent10) << '"' << c.text << '"';
        EXPECT_FALSE(number.truncated) << '"' << c.text << '"';
    }
}

// kKeptDigits + 5 ones keep kKeptDigits digits, and each of the 5 dropped digits adds one to the
// exponent, which gives 5.
TEST(Decimal, DigitsBeyondTheKeptOnesOnlyTellThatSomethingFollows) {
    const std::string ones(kKeptDigits + 5, '1');
    const DecimalNumber whole = Read(ones);
    EXPECT_EQ(whole.digits.size(), kKeptDigits);
    EXPECT_EQ(whole.exponent10, 5);
    EXPECT_TRUE(whole.truncated);

    // The zeros move into the exponent and leave "1", but the 5 after the point lies beyond the
    // kept digits, so truncated is set although it is not among them.
    const DecimalNumber zeros = Read("1" + std::string(kKeptDigits + 5, '0') + ".5");
    EXPECT_EQ(zeros.digits, "1");
    EXPECT_EQ(zeros.exponent10, static_cast<std::int64_t>(kKeptDigits + 5));
    EXPECT_TRUE(zeros.truncated);

    // A tie stays a tie only while nothing non-zero follows, however far away.
    const std::string tie = kHalfLeastFloat.substr(0, kHalfLeastFloat.find('e'));
    const std::string exponent = kHalfLeastFloat.substr(kHalfLeastFloat.find('e'));
    // With only zeros added, the value is still exactly 2^-150, the tie, and rounds to even 0. One
    // non-zero digit far past the kept digits puts it above the tie, so it rounds up to 2^-149.
    EXPECT_EQ(DecimalToFloat(Read(tie + std::string(2 * kKeptDigits, '0') + exponent)), 0.0f);
    EXPECT_EQ(DecimalToFloat(Read(tie + std::string(2 * kKeptDigits, '0') + "1" + exponent)), 0x1p-149f);
}

// 16777217 is 2^24 + 1, halfway between the floats 2^24 and 2^24 + 2. The third case lies just
// above that tie, so a single rounding gives 16777218. Rounding first to double would give exactly
// 16777217, and a second rounding of that tie would give 16777216.
TEST(Decimal, RoundsOnceToTheNearestWithTiesToEven) {
    const struct {
        std::string text;
        float asFloat;
        double asDouble;
    } cases[] = {
        {"16777217", 16777216.0f, 16777217.0},  // float tie, even below
        {"16777219", 16777220.0f, 16777219.0},  // float tie, even above
        {"16777217.000000000000000000001", 16777218.0f, 16777217.0},
        {"0.1", 0x1.99999ap-4f, 0x1.999999999999ap-4},
        {"3.4028235e38", FLT_MAX, 3.4028235e38},
        {"3.4028236e38", std::numeric_limits<float>::infinity(), 3.4028236e38},
        {"1.4e-45", 0x1p-149f, 1.4e-45},
        {kHalfLeastFloat, 0.0f, 0x1p-150},
        {"1.17549435e-38", 0x1p-126f, 1.17549435e-38},
        {"2.2250738585072011e-308", 0.0f, 0x0.fffffffffffffp-1022},
        {"4.9406564584124654e-324", 0.0f, 0x1p-1074},
        {"2.4703282292062327e-324", 0.0f, 0.0},  // the double tie below the least double
        {"1e400", std::numeric_limits<float>::infinity(), std::numeric_limits<double>::infinity()},
        {"1e-6000", 0.0f, 0.0},
    };
    for (const auto& c : cases) {
        const DecimalNumber number = Read(c.text);
        // The bits are compared, not the values, so the sign of a zero and the exact result both
        // count.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(DecimalToFloat(number)), std::bit_cast<std::uint32_t>(c.asFloat))
            << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(DecimalToDouble(number)), std::bit_cast<std::uint64_t>(c.asDouble))
            << c.text;
    }
    // 0.1 is 0xCCCCCCCCCCCCCCCC.CCC… × 2^-67. The fraction 0.CCC… is above one half, so the 64-bit
    // significand rounds up to end in D.
    const Extended tenth = DecimalToExtended(Read("0.1"));
    EXPECT_EQ(tenth.Significand(), 0xCCCCCCCCCCCCCCCDull);
    EXPECT_EQ(tenth.Exponent(), -67);
}

#if defined(__cpp_lib_to_chars)
// The fixed seed makes the random texts repeatable, and the loop stops after 10 failures to keep
// the output short.
TEST(Decimal, AgreesWithTheLibraryReaders) {
    std::mt19937_64 random(5);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        const std::string text = RandomNumberText(random);
        const char* end = text.data() + text.size();
        DecimalNumber number;
        const std::size_t used = ReadDecimal(text, number);
        float f = 0;
        double d = 0;
        const auto [fStop, fError] = std::from_chars(text.data(), end, f);
        const auto [dStop, dError] = std::from_chars(text.data(), end, d);
        // Both readers must stop at the same character before their values can be compared.
        ASSERT_EQ(used, static_cast<std::size_t>(fStop - text.data())) << text;
        // Out of range: the library says so where the rounding gives 0 or infinity.
        const float myF = DecimalToFloat(number);
        const double myD = DecimalToDouble(number);
        // On result_out_of_range, from_chars leaves f unchanged, so only the direction of the
        // rounding is checked: the result must be infinity or zero.
        const bool sameF = fError == std::errc::result_out_of_range
                               ? (std::isinf(myF) || myF == 0.0f)
                               : std::bit_cast<std::uint32_t>(myF) == std::bit_cast<std::uint32_t>(f);
        const bool sameD = dError == std::errc::result_out_of_range
                               ? (std::isinf(myD) || myD == 0.0)
                               : std::bit_cast<std::uint64_t>(myD) == std::bit_cast<std::uint64_t>(d);
        bool sameX = true;
        // The comparison with strtold is made only where long double is the x87 extended format,
        // and strtold is given just the prefix that ReadDecimal consumed.
        if (kLongDoubleIsX87) {
            const long double x = std::strtold(text.substr(0, used).c_str(), nullptr);
            sameX = SameExtended(DecimalToExtended(number), x);
        }
        if (!(sameF && sameD && sameX)) ++failures;
        EXPECT_TRUE(sameF && sameD && sameX)
            << text << ": float " << sameF << ", double " << sameD << ", extended " << sameX;
    }
}
#endif  // a floating-point from_chars to compare against

}  // namespace

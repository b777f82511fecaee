// XMLUtils, the readers of document values: integer and float syntax whatever the
// locale, angles read straight into extended precision, booleans, effect words and
// points, and floats read as the C++ library reads them.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/Files.hpp"
#include "tests/support/Xml.hpp"
#include "particles/XMLUtils.hpp"
#include "tests/support/NumberTexts.hpp"
#include "tests/support/X87Reference.hpp"

namespace {

// Each case gives the text, whether TryReadInteger must accept it, and the value it must then
// store. Decimal text is held to the 32-bit signed range. Hex text written with $, x, X, 0x or 0X
// may fill all 32 bits and wraps into the sign, so 0xFFFFFFFF reads as -1.
TEST(XMLUtils, IntegerSyntax) {
    const struct {
        const char* text;
        bool accepted;
        std::int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"30", true, 30},
        {"  -12", true, -12},
        {"\t+7", true, 7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"4294901760", false, 0},  // opaque red in decimal: beyond the decimal range
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$FF", true, 255},
        {"xff", true, 255},
        {"Xff", true, 255},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$FFFF0000", true, static_cast<std::int32_t>(0xFFFF0000u)},
        {"0xFFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"$00000000FF", true, 255},  // leading zeros do not count against the range
        {"-$10", true, -16},
        {"30.0", false, 0},
        {"12.5", false, 0},
        {"30 ", false, 0},  // nothing after the digits
        {"3O", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$G", false, 0},
        {"--1", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        // The value starts at 12345 so that a refused text is seen to leave the output untouched,
        // not just to return false.
        std::int32_t value = 12345;
        EXPECT_EQ(TryReadInteger(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 12345) << '"' << c.text << '"';
    }
}

TEST(XMLUtils, FloatSyntaxWhateverTheLocale) {
    // A locale with a decimal comma, where one is installed, must not change anything.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The result of setlocale is copied into a string at once, because the C library may overwrite
    // the buffer it points to on the next setlocale call.
    const std::string saved = previous != nullptr ? previous : "C";
    // If no such locale is installed, the call fails and the C locale stays. The test still runs,
    // but it then proves nothing about the decimal comma.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    // Underflow and overflow are treated differently: 1e-50 is accepted and stored as 0, while
    // 1e39 and 1e400 are refused. Infinities, NaNs, hex text and a decimal comma are refused too.
    const struct {
        const char* text;
        bool accepted;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f},       {"-0.25", true, -0.25f}, {"+2", true, 2.0f},     {"  3.0  ", true, 3.0f},
        {".5", true, 0.5f},        {"5.", true, 5.0f},      {"1e3", true, 1000.0f}, {"2.5E-1", true, 0.25f},
        {"3.4e38", true, 3.4e38f}, {"1e-50", true, 0.0f},  // below the float range: becomes 0
        {"1e39", false, 0},                                // beyond the float range
        {"-1e39", false, 0},       {"1e400", false, 0},     {"1,5", false, 0},      {"inf", false, 0},
        {"-infinity", false, 0},   {"nan", false, 0},       {"NaN", false, 0},      {"0x10", false, 0},
        {"1.5x", false, 0},        {"1e", false, 0},        {"--1", false, 0},      {"", false, 0},
        {".", false, 0},
    };
    // EXPECT rather than ASSERT keeps the loop from returning early, so the locale restore at the
    // end always runs.
    for (const auto& c : cases) {
        float value = 77.0f;
        EXPECT_EQ(TryReadFloat(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 77.0f) << '"' << c.text << '"';
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// An angle is the text's value in extended precision / 180 × π, rounded once to
// float. In each case here, reading the text into a float first ends one unit in the
// last place away; the compiler reads each literal into extended precision itself.
TEST(XMLUtils, AnglesAreReadStraightIntoExtendedPrecision) {
    SKIP_WITHOUT_X87();
    const long double pi = std::numbers::pi_v<long double>;
    const struct {
        const char* text;
        long double degrees;
    } cases[] = {
        {"1.2", 1.2L},       {"0.11", 0.11L},   {"-0.15", -0.15L},  {"1.08", 1.08L},     {"6.66", 6.66L},
        {"-6.66", -6.66L},   {"12.4", 12.4L},   {" 12.4\t", 12.4L}, {"+12.4", 12.4L},    {"1.24e1", 1.24e1L},
        {"124E-1", 124e-1L}, {"133.3", 133.3L}, {"226.2", 226.2L},  {"-133.3", -133.3L},
    };
    for (const auto& c : cases) {
        // The expected value is computed with the degrees already in long double, dividing by 180
        // before multiplying by π. ReadAngle is held to that same order.
        const float expected = static_cast<float>(c.degrees / 180.0L * pi);
        float viaFloat = 0.0f;
        ASSERT_TRUE(TryReadFloat(c.text, viaFloat)) << c.text;
        // Guards the table itself: a case where rounding through float first gives the same result
        // could not show that ReadAngle skips that step.
        ASSERT_NE(static_cast<float>(static_cast<long double>(viaFloat) / 180.0L * pi), expected)
            << '"' << c.text << "\" does not tell the two readings apart";
        EXPECT_EQ(ReadAngle(c.text), expected) << '"' << c.text << '"';
    }
}

TEST(XMLUtils, AnglesBooleansAndEffects) {
    // Whole-degree angles are compared with π in long double, divided and then rounded to float
    // once; for example, 90 gives π/2.
    EXPECT_EQ(ReadAngle("90"), static_cast<float>(std::numbers::pi_v<long double> / 2));
    EXPECT_EQ(ReadAngle("180"), static_cast<float>(std::numbers::pi_v<long double>));
    EXPECT_EQ(ReadAngle("-45"), static_cast<float>(-std::numbers::pi_v<long double> / 4));
    // Text that is not a number, and empty text, give an angle of 0 rather than a failure.
    EXPECT_EQ(ReadAngle("ninety"), 0.0f);
    EXPECT_EQ(ReadAngle(""), 0.0f);

    // Booleans are a case-insensitive true or yes. Anything else is false, including "1", "y" and
    // words with a blank before or after them.
    for (const char* yes : {"true", "TRUE", "True", "yes", "YES", "yEs"}) EXPECT_TRUE(ReadBoolean(yes)) << yes;
    for (const char* no : {"", "false", "no", "1", " true", "true ", "y"}) EXPECT_FALSE(ReadBoolean(no)) << no;

    const struct {
        const char* word;
        DrawEffect effect;
    } effects[] = {
        {"fxuadd", EffectAdd},     {"FXUADD", EffectAdd}, {"fxushadow", EffectShadow}, {"FxuMultiply", EffectMultiply},
        {"fxublend", EffectBlend}, {"", EffectBlend},     {"add", EffectBlend}};
    // Effect words match without regard to case. Empty or unknown words give EffectBlend, and so
    // does "add" without the fxu prefix.
    for (const auto& e : effects) EXPECT_EQ(ReadDrawEffect(e.word), e.effect) << e.word;
}

TEST(XMLUtils, PointsFallBackPerCoordinate) {
    const auto root = testsupport::Xml(R"(<r><both x="2.5" y="-1"/><onlyx x="4"/><bad x="four" y="3"/><none/></r>)");
    // d is the fallback for ReadPoint2. Each coordinate that is missing or unreadable takes its
    // own fallback, while a readable one is kept, as the onlyx and bad rows show.
    const Point2 d{7.0f, 8.0f};
    const struct {
        const char* element;
        Point2 withDefault;
        Point2 orZero;
    } cases[] = {
        {"both", {2.5f, -1.0f}, {2.5f, -1.0f}},  {"onlyx", {4.0f, 8.0f}, {4.0f, 0.0f}},
        {"bad", {7.0f, 3.0f}, {0.0f, 3.0f}},     {"none", {7.0f, 8.0f}, {0.0f, 0.0f}},
        {"missing", {7.0f, 8.0f}, {0.0f, 0.0f}},  // no element at all
    };
    for (const auto& c : cases) {
        // No child named "missing" exists, so both readers get ChildNode's result for an absent
        // element and must return the whole fallback.
        const platform::XmlNode* e = platform::ChildNode(root.get(), c.element);
        EXPECT_EQ(ReadPoint2(e, d), c.withDefault) << c.element;
        EXPECT_EQ(ReadPoint2OrZero(e), c.orZero) << c.element;
    }
}

#if defined(__cpp_lib_to_chars)
// The readers as the C++ library gives them: from_chars into float, falling back to
// double below the float range, and a classic-locale stream into long double.
bool LibraryReadFloat(std::string_view text, float& value) {
    // Blanks and tabs are trimmed here because from_chars accepts no leading whitespace. The sign
    // is also taken off by hand, because from_chars refuses a leading '+'.
    std::size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    std::string_view number = text.substr(first, last - first);
    const bool negative = !number.empty() && number[0] == '-';
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) number.remove_prefix(1);
    // Requiring a digit or '.' first refuses "inf", "nan" and a second sign such as "--1", which
    // from_chars would otherwise read or stop on.
    if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.')) return false;
    const char* end = number.data() + number.size();
    float parsed = 0.0f;
    const auto [stop, error] = std::from_chars(number.data(), end, parsed);
    // A result_out_of_range error does not refuse the text yet, since it may be underflow, which
    // the reader accepts.
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) return false;
    // Float overflow and underflow both report out of range, and reading again into double tells
    // them apart. "1e-50" fits a double, lies below the smallest normal float and becomes 0.
    // "1e39" fits a double but is not below that bound, so it is refused. "1e400" fails even as a
    // double.
    if (error == std::errc::result_out_of_range) {
        double wide = 0.0;
        const auto [wideStop, wideError] = std::from_chars(number.data(), end, wide);
        if (wideStop != end || wideError != std::errc()) return false;
        if (!(std::fabs(wide) < static_cast<double>(std::numeric_limits<float>::min()))) return false;
        parsed = static_cast<float>(wide);
    }
    // The sign is applied after parsing, so "-1e-50" yields negative zero, which the bitwise
    // comparison in the test tells apart from +0.
    value = negative ? -parsed : parsed;
    return true;
}

float LibraryReadAngle(std::string_view text) {
    float degrees = 0.0f;
    // The text must first pass the float reader, so anything that reader refuses gives 0, as
    // ReadAngle does for unreadable text.
    if (!LibraryReadFloat(text, degrees)) return 0.0f;
    // The whole text is read again into long double through a classic-locale stream, which skips
    // leading blanks and uses '.' whatever the global locale is. If that read fails, the float
    // degrees are used instead.
    std::istringstream number{std::string(text)};
    number.imbue(std::locale::classic());
    long double exact = 0.0L;
    if (!(number >> exact)) exact = degrees;
    return static_cast<float>(exact / 180.0L * std::numbers::pi_v<long double>);
}

// Random numbers with signs, blanks and damage around them, read by the document's
// reader and by the library's.
TEST(XMLUtils, FloatsAndAnglesReadAsTheLibraryReadsThem) {
    // A fixed seed makes every run try the same texts, so a failure can be reproduced.
    std::mt19937_64 random(3);
    // Empty strings appear twice in both lists to weight the draw toward undamaged numbers: 2 of
    // the 10 prefixes and 2 of the 11 suffixes add nothing.
    const char* const prefixes[] = {"", "", "-", "+", " ", "\t-", "--", "+-", " +", "x"};
    const char* const suffixes[] = {"", "", " ", "\t", "e", "e+", "e-7", ".", "x", " 1", "f"};
    int failures = 0;
    // The loop stops after 10 failing texts, so a broken reader does not flood the log.
    for (int i = 0; i < 60000 && failures < 10; ++i) {
        const std::string text = std::string(prefixes[random() % std::size(prefixes)]) + RandomNumberText(random) +
                                 suffixes[random() % std::size(suffixes)];
        // Both outputs start at 77, so a text both readers refuse compares equal only if neither
        // reader wrote a value.
        float mine = 77.0f, library = 77.0f;
        const bool accepted = TryReadFloat(text, mine);
        // Bit patterns are compared, so 0 and -0 count as different results.
        const bool same = accepted == LibraryReadFloat(text, library) &&
                          std::bit_cast<std::uint32_t>(mine) == std::bit_cast<std::uint32_t>(library);
        // The angle comparison is made only when long double is the x87 extended type; elsewhere
        // it counts as matching.
        const bool sameAngle = !kLongDoubleIsX87 || std::bit_cast<std::uint32_t>(ReadAngle(text)) ==
                                                        std::bit_cast<std::uint32_t>(LibraryReadAngle(text));
        if (!same || !sameAngle) ++failures;
        EXPECT_TRUE(same) << '"' << text << "\" as a float";
        EXPECT_TRUE(sameAngle) << '"' << text << "\" as an angle";
    }
}
#endif  // a floating-point from_chars to compare against

}  // namespace

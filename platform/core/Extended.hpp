#pragma once
// Numbers in the x86 extended format: a 64-bit significand, every operation rounded
// once to the nearest with ties to even, as the x87 unit computes `long double` on
// Linux and Windows. Built from integers so that every system gives the same bits;
// WebAssembly's `long double` is a 113-bit software format and rounds differently.
//
// The exponent is an ordinary int: values here come from floats, decimals and
// integers through a few operations and stay far inside the extended range, so
// neither its overflow nor its subnormals are modelled. Infinities and NaN follow
// the IEEE rules; a NaN result is always the positive quiet NaN.
#include <cstdint>
#include <limits>

// Exact 128-bit products and quotients; every compiler the project uses has it.
__extension__ typedef unsigned __int128 UInt128;

// Whether long double is this format in hardware (x86 Linux and Windows), where
// code that runs often may use it directly for speed.
inline constexpr bool kLongDoubleIsExtended = std::numeric_limits<long double>::digits == 64;

class Extended {
public:
    constexpr Extended() = default;

    static Extended FromFloat(float x);
    static Extended FromInt(std::int64_t x);
    // significand × 2^exponent, rounded to 64 bits; significand may be 0.
    static Extended FromParts(bool negative, std::uint64_t significand, std::int32_t exponent);
    // The same for a 128-bit significand; belowNonZero marks non-zero bits below its
    // lowest one, which then must lie at least one bit below the 64th from the top.
    static Extended FromWideParts(bool negative, UInt128 significand, std::int32_t exponent, bool belowNonZero);

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    Extended operator-() const;

    // Rounded once to the nearest float (subnormals and overflow included).
    float ToFloat() const;

    // The parts of the value, which the tests compare with the x87 unit's.
    bool IsNegative() const { return negative_; }
    bool IsZero() const { return kind_ == Kind::Finite && significand_ == 0; }
    bool IsFinite() const { return kind_ == Kind::Finite; }
    bool IsNaN() const { return kind_ == Kind::NaN; }
    // value = Significand() × 2^Exponent(); the top bit of a non-zero significand is set.
    std::uint64_t Significand() const { return significand_; }
    std::int32_t Exponent() const { return exponent_; }

private:
    enum class Kind : std::uint8_t { Finite, Infinite, NaN };

    static Extended Infinity(bool negative);
    static Extended NotANumber();
    static Extended Zero(bool negative);
    // value × 2^exponent with sticky marking non-zero bits below value's lowest bit.
    static Extended Round(bool negative, UInt128 value, std::int32_t exponent, bool sticky);

    Kind kind_ = Kind::Finite;
    bool negative_ = false;
    std::uint64_t significand_ = 0;
    std::int32_t exponent_ = 0;
};

// The rounding of a binary number to a float format of `precision` significand bits
// whose smallest step is 2^minExponent (subnormals), nearest with ties to even.
// sticky marks non-zero bits below the lowest bit of value; value must then reach at
// least one bit below the rounding position, so that sticky cannot decide a tie alone.
struct RoundedBinary {
    std::uint64_t significand = 0;  // below 2^precision
    std::int32_t exponent = 0;      // value = significand × 2^exponent
};
RoundedBinary RoundToPrecision(UInt128 value, std::int32_t exponent, bool sticky, int precision,
                               std::int32_t minExponent);

// A finite rounded binary value as a float or double; infinity beyond the range.
float AssembleFloat(bool negative, RoundedBinary r);
double AssembleDouble(bool negative, RoundedBinary r);

// π rounded to the 64-bit significand.
inline Extended ExtendedPi() { return Extended::FromParts(false, 0xC90FDAA22168C235ull, -62); }

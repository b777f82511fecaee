/*
 * Parses decimal text into significant digits and a power-of-ten exponent. A small
 * arbitrary-precision natural number then turns that into a binary value of up to 128 bits with a
 * power-of-two exponent and a sticky flag for anything dropped below it. RoundToPrecision rounds
 * the result once. Since 10^e is 5^e × 2^e, positive exponents multiply by 5^e and negative ones
 * divide by 5^k by long division, and in both cases the power of two goes into the binary
 * exponent.
 */
#include "platform/core/Decimal.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace {

// While the exponent digits are read, the written exponent saturates at this value, so a long run
// of digits cannot overflow its accumulator.
constexpr std::int64_t kExponentLimit = 100000000;
constexpr std::int64_t kDecadeLimit = 5000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A natural number in 32-bit limbs, lowest first, with no zero limb on top.
class Natural {
public:
    explicit Natural(std::uint32_t value = 0) {
        if (value != 0) limbs_.push_back(value);
    }

    // limb × factor + carry stays below 2^64, because (2^32 − 1)² + 2^32 − 1 < 2^64. On zero (no
    // limbs), only the addend remains, which is how RoundDecimal builds the digits up from
    // nothing.
    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void MultiplyByPowerOfFive(std::int64_t power) {
        // 5^13 is the largest power of five that fits in 32 bits, so the power is applied 13 at a
        // time. For example, 5^30 is 5^13 × 5^13 × 5^4.
        constexpr std::uint32_t kFiveTo13 = 1220703125u;
        for (; power >= 13; power -= 13) MultiplyAdd(kFiveTo13, 0);
        std::uint32_t rest = 1;
        for (; power > 0; --power) rest *= 5;
        MultiplyAdd(rest, 0);
    }

    void ShiftLeft(std::int64_t bits) {
        if (limbs_.empty() || bits == 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0u);
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0u;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        Trim();
    }

    // *this -= other, where other ≤ *this.
    void Subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t v = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
            borrow = v < 0 ? 1 : 0;
            if (v < 0) v += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(v);
        }
        Trim();
    }

    friend int Compare(const Natural& a, const Natural& b) {
        // Comparing limb counts first is valid only because Trim leaves no zero limb on top.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    bool IsZero() const { return limbs_.empty(); }

    std::int64_t BitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + (32 - std::countl_zero(limbs_.back()));
    }

    // The top 128 bits (all of them when shorter); shift is how far they were moved
    // down, lost whether a dropped bit was set.
    UInt128 Top128(std::int64_t& shift, bool& lost) const {
        // The bits are read from the top. Below shift, the loop only runs until the first set bit.
        // For example, a 130-bit number keeps bits 129..2 with shift 2, and lost tells whether bit
        // 1 or bit 0 is set.
        shift = std::max<std::int64_t>(0, BitLength() - 128);
        lost = false;
        UInt128 top = 0;
        for (std::int64_t bit = BitLength() - 1; bit >= 0; --bit) {
            const bool set = ((limbs_[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u) != 0;
            if (bit >= shift) {
                top = (top << 1) | (set ? 1 : 0);
            } else if (set) {
                lost = true;
                break;
            }
        }
        return top;
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

}  // namespace

std::size_t ReadDecimal(std::string_view text, DecimalNumber& number) {
    number = DecimalNumber{};
    std::size_t i = 0;
    bool anyDigit = false;
    std::int64_t exponent = 0;
    // Zeros before the first non-zero digit are not stored, but after the point each still lowers
    // the exponent. Digits beyond kKeptDigits are dropped, and those before the point raise the
    // exponent. For example, "0.050" yields digits "50" with exponent −3, and the trailing-zero
    // loop below turns that into "5" with −2.
    auto take = [&](char c, bool beforePoint) {
        anyDigit = true;
        if (number.digits.empty() && c == '0') {
            if (!beforePoint) --exponent;  // a leading zero after the point
            return;
        }
        if (number.digits.size() < kKeptDigits) {
            number.digits.push_back(c);
            if (!beforePoint) --exponent;
        } else {
            if (c != '0') number.truncated = true;
            if (beforePoint) ++exponent;
        }
    };
    for (; i < text.size() && IsDigit(text[i]); ++i) take(text[i], true);
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) take(text[i], false);
    }
    if (!anyDigit) {
        number = DecimalNumber{};
        return 0;
    }
    // An "e" with no digit after it (or after its sign) is left unread, because i only moves once
    // a digit is found. So "2e+" reads 1 character.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            std::int64_t written = 0;
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                written = std::min(written * 10 + (text[j] - '0'), kExponentLimit);
            }
            exponent += negative ? -written : written;
            i = j;
        }
    }
    while (!number.digits.empty() && number.digits.back() == '0') {
        number.digits.pop_back();
        ++exponent;
    }
    // Any zero, such as "0.000e7", gets exponent 0, so every zero is stored the same way.
    number.exponent10 = number.digits.empty() ? 0 : exponent;
    return i;
}

RoundedBinary RoundDecimal(const DecimalNumber& number, int precision, std::int32_t minExponent) {
    if (number.digits.empty()) return {};
    // decade is the power of ten just above the number. For example, digits "12" with exponent10
    // −5 (0.00012) give decade −3.
    const std::int64_t decade = static_cast<std::int64_t>(number.digits.size()) + number.exponent10;
    if (decade < -kDecadeLimit) return {};
    if (decade > kDecadeLimit) return {1, std::numeric_limits<std::int32_t>::max() / 2};

    Natural value;
    for (char c : number.digits) value.MultiplyAdd(10, static_cast<std::uint32_t>(c - '0'));

    UInt128 bits = 0;
    std::int64_t exponent = 0;
    bool sticky = number.truncated;
    if (number.exponent10 >= 0) {
        // digits × 5^e × 2^e: an integer, of which the top 128 bits are plenty.
        value.MultiplyByPowerOfFive(number.exponent10);
        std::int64_t shift = 0;
        bool lost = false;
        bits = value.Top128(shift, lost);
        exponent = number.exponent10 + shift;
        sticky = sticky || lost;
    } else {
        // digits / 5^k × 2^-k by long division, and whether a remainder is left.
        const std::int64_t k = -number.exponent10;
        Natural divisor(1);
        divisor.MultiplyByPowerOfFive(k);
        // Scaling the dividend or the divisor by a power of two makes a quotient of
        // 120 or 121 bits.
        const std::int64_t shift = 120 + divisor.BitLength() - value.BitLength();
        if (shift >= 0) {
            value.ShiftLeft(shift);
        } else {
            divisor.ShiftLeft(-shift);
        }
        // After scaling, value has exactly 120 more bits than divisor, so top is 120. The loop
        // then yields 121 quotient bits, the first of which may be 0.
        const std::int64_t top = value.BitLength() - divisor.BitLength();
        Natural step = divisor;
        step.ShiftLeft(top);
        for (std::int64_t bit = top; bit >= 0; --bit) {
            bits <<= 1;
            if (Compare(value, step) >= 0) {
                value.Subtract(step);
                bits |= 1;
            }
            if (bit > 0) step.ShiftRightOne();
        }
        // Scaling value by 2^shift, or divisor by 2^-shift, multiplies the quotient by 2^shift,
        // and the exponent takes that back. For "0.1": divisor 5, shift 122, quotient ⌊2^122/5⌋ of
        // 120 bits, exponent −123, and a remainder of 4, so sticky is set.
        exponent = -k - shift;
        sticky = sticky || !value.IsZero();
    }
    return RoundToPrecision(bits, static_cast<std::int32_t>(exponent), sticky, precision, minExponent);
}

// The minimum exponents are the last bits of the smallest subnormal float and double, so
// subnormals are rounded at their own last bit. The extended format has no such floor.
float DecimalToFloat(const DecimalNumber& number) { return AssembleFloat(false, RoundDecimal(number, 24, -149)); }

double DecimalToDouble(const DecimalNumber& number) { return AssembleDouble(false, RoundDecimal(number, 53, -1074)); }

Extended DecimalToExtended(const DecimalNumber& number) {
    const RoundedBinary r = RoundDecimal(number, 64, std::numeric_limits<std::int32_t>::min());
    return Extended::FromParts(false, r.significand, r.exponent);
}

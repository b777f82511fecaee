#include "platform/core/Trig.hpp"

namespace {

// π/4 split into three parts whose products with a quadrant count below 2^13 are
// exact, so that the reduced angle keeps its low bits.
constexpr float kQuarterPi1 = 0.78515625f;
constexpr float kQuarterPi2 = 2.4187564849853515625e-4f;
constexpr float kQuarterPi3 = 3.77489497744594108e-8f;
constexpr float kFourOverPi = 1.27323954473516f;
constexpr float kLargestReduced = 8192.0f;

}  // namespace

void SineCosine(Float4 angle, Float4& sine, Float4& cosine) {
    const Float4 a = Abs(angle);
    // j: a·4/π truncated, then rounded up to even, so that r = a − j·π/4 lies in
    // [−π/4, π/4] and j/2 counts quarter turns.
    const Bits4 j = (TruncateToBits(a * Splat4(kFourOverPi)) + SplatBits4(1)) & SplatBits4(~1u);
    const Float4 turns = ToFloat4(j);
    const Float4 r = ((a - turns * Splat4(kQuarterPi1)) - turns * Splat4(kQuarterPi2)) - turns * Splat4(kQuarterPi3);
    const Float4 z = r * r;

    // Minimax polynomials of sine and cosine on [−π/4, π/4].
    const Float4 sinR = ((Splat4(-1.9515295891e-4f) * z + Splat4(8.3321608736e-3f)) * z + Splat4(-1.6666654611e-1f)) *
                            z * r +
                        r;
    const Float4 cosR = ((Splat4(2.443315711809948e-5f) * z + Splat4(-1.388731625493765e-3f)) * z +
                         Splat4(4.166664568298827e-2f)) *
                            z * z -
                        Splat4(0.5f) * z + Splat4(1.0f);

    // Odd quarter turns swap sine and cosine; the signs follow the quadrant, and the
    // sine also the sign of the angle.
    const Mask4 swap = (j & SplatBits4(2)) == SplatBits4(2);
    const Bits4 sineSign = ShiftLeft<29>(j & SplatBits4(4)) ^ (BitsOf(angle) & SplatBits4(0x80000000u));
    const Bits4 cosineSign = ShiftLeft<29>((j + SplatBits4(2)) & SplatBits4(4));
    sine = FloatOf(BitsOf(Select(swap, cosR, sinR)) ^ sineSign);
    cosine = FloatOf(BitsOf(Select(swap, sinR, cosR)) ^ cosineSign);

    const int far = LaneBits(!(a <= Splat4(kLargestReduced)));
    if (far == 0) return;
    float s[4], c[4], x[4];
    Store4(s, sine);
    Store4(c, cosine);
    Store4(x, angle);
    for (int k = 0; k < 4; ++k) {
        if ((far >> k) & 1) {
            s[k] = Sine(x[k]);
            c[k] = Cosine(x[k]);
        }
    }
    sine = Load4(s);
    cosine = Load4(c);
}

#pragma once
// Four floats operated on lane by lane, for loops over many particles. Every
// operation is the single IEEE operation of its scalar counterpart, rounded the same
// way, so a lane gives the bits the scalar code would. SSE2 where the processor has
// it (every x86-64), WebAssembly's 128-bit SIMD where the build enables it
// (-msimd128), four plain floats elsewhere or where QV_FLOAT4_PORTABLE is defined;
// each form lives in a namespace of its own, so a test can hold two.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Target.hpp"

#if QV_FLOAT4_SSE2
#include <emmintrin.h>
#elif QV_FLOAT4_WASM
#include <wasm_simd128.h>
#endif

#if QV_FLOAT4_SSE2
inline namespace float4_sse2 {
#elif QV_FLOAT4_WASM
inline namespace float4_wasm {
#else
inline namespace float4_portable {
#endif

// Four lanes that are each all ones (true) or all zeros (false).
struct Mask4 {
#if QV_FLOAT4_SSE2
    __m128 v;
#elif QV_FLOAT4_WASM
    v128_t v;
#else
    std::uint32_t lane[4];
#endif
};

// Four unsigned 32-bit integers.
struct Bits4 {
#if QV_FLOAT4_SSE2
    __m128i v;
#elif QV_FLOAT4_WASM
    v128_t v;
#else
    std::uint32_t lane[4];
#endif
};

struct Float4 {
#if QV_FLOAT4_SSE2
    __m128 v;
#elif QV_FLOAT4_WASM
    v128_t v;
#else
    float lane[4];
#endif
};

#if QV_FLOAT4_SSE2

inline Float4 Load4(const float* p) { return {_mm_loadu_ps(p)}; }
inline void Store4(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }
inline Float4 Splat4(float x) { return {_mm_set1_ps(x)}; }
inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline Float4 Abs(Float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline Float4 Sqrt(Float4 a) { return {_mm_sqrt_ps(a.v)}; }
// a > b ? a : b and a < b ? a : b, lane by lane: a NaN in a gives b.
inline Float4 Max(Float4 a, Float4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline Float4 Min(Float4 a, Float4 b) { return {_mm_min_ps(a.v, b.v)}; }

inline Mask4 operator==(Float4 a, Float4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline Mask4 operator!=(Float4 a, Float4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
inline Mask4 operator<(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Mask4 operator<=(Float4 a, Float4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline Mask4 operator>(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline Mask4 operator>=(Float4 a, Float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline Mask4 operator|(Mask4 a, Mask4 b) { return {_mm_or_ps(a.v, b.v)}; }
inline Mask4 operator!(Mask4 a) { return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
// Bit k set when lane k is true.
inline int LaneBits(Mask4 m) { return _mm_movemask_ps(m.v); }
inline Float4 Select(Mask4 m, Float4 ifTrue, Float4 ifFalse) {
    return {_mm_or_ps(_mm_and_ps(m.v, ifTrue.v), _mm_andnot_ps(m.v, ifFalse.v))};
}

// (a0, b0, a1, b1), (a2, b2, a3, b3), (a0, a1, b0, b1) and (a2, a3, b2, b3).
inline Float4 InterleaveLow(Float4 a, Float4 b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
inline Float4 InterleaveHigh(Float4 a, Float4 b) { return {_mm_unpackhi_ps(a.v, b.v)}; }
inline Float4 LowHalves(Float4 a, Float4 b) { return {_mm_movelh_ps(a.v, b.v)}; }
inline Float4 HighHalves(Float4 a, Float4 b) { return {_mm_movehl_ps(b.v, a.v)}; }

// Truncated toward zero; lanes outside the int32 range give 0x80000000.
inline Bits4 TruncateToBits(Float4 a) { return {_mm_cvttps_epi32(a.v)}; }
inline Float4 ToFloat4(Bits4 a) { return {_mm_cvtepi32_ps(a.v)}; }  // as signed integers
inline Bits4 BitsOf(Float4 a) { return {_mm_castps_si128(a.v)}; }
inline Float4 FloatOf(Bits4 a) { return {_mm_castsi128_ps(a.v)}; }
inline Bits4 SplatBits4(std::uint32_t x) { return {_mm_set1_epi32(static_cast<int>(x))}; }
inline Bits4 operator&(Bits4 a, Bits4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline Bits4 operator|(Bits4 a, Bits4 b) { return {_mm_or_si128(a.v, b.v)}; }
inline Bits4 operator^(Bits4 a, Bits4 b) { return {_mm_xor_si128(a.v, b.v)}; }
inline Bits4 operator+(Bits4 a, Bits4 b) { return {_mm_add_epi32(a.v, b.v)}; }
template <int n>
Bits4 ShiftLeft(Bits4 a) {
    return {_mm_slli_epi32(a.v, n)};
}
inline Mask4 operator==(Bits4 a, Bits4 b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }
inline Bits4 Load4Bits(const std::uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void Store4(std::uint32_t* p, Bits4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }

#elif QV_FLOAT4_WASM

inline Float4 Load4(const float* p) { return {wasm_v128_load(p)}; }
inline void Store4(float* p, Float4 a) { wasm_v128_store(p, a.v); }
inline Float4 Splat4(float x) { return {wasm_f32x4_splat(x)}; }
inline Float4 operator+(Float4 a, Float4 b) { return {wasm_f32x4_add(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {wasm_f32x4_sub(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {wasm_f32x4_mul(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {wasm_f32x4_div(a.v, b.v)}; }
inline Float4 operator-(Float4 a) { return {wasm_f32x4_neg(a.v)}; }
inline Float4 Abs(Float4 a) { return {wasm_f32x4_abs(a.v)}; }
inline Float4 Sqrt(Float4 a) { return {wasm_f32x4_sqrt(a.v)}; }
// The pseudo-maximum pmax(x, y) is x < y ? y : x: with the operands swapped it is
// a > b ? a : b, NaN in a giving b as SSE2 does (the plain max would give NaN).
inline Float4 Max(Float4 a, Float4 b) { return {wasm_f32x4_pmax(b.v, a.v)}; }
inline Float4 Min(Float4 a, Float4 b) { return {wasm_f32x4_pmin(b.v, a.v)}; }

inline Mask4 operator==(Float4 a, Float4 b) { return {wasm_f32x4_eq(a.v, b.v)}; }
inline Mask4 operator!=(Float4 a, Float4 b) { return {wasm_f32x4_ne(a.v, b.v)}; }
inline Mask4 operator<(Float4 a, Float4 b) { return {wasm_f32x4_lt(a.v, b.v)}; }
inline Mask4 operator<=(Float4 a, Float4 b) { return {wasm_f32x4_le(a.v, b.v)}; }
inline Mask4 operator>(Float4 a, Float4 b) { return {wasm_f32x4_gt(a.v, b.v)}; }
inline Mask4 operator>=(Float4 a, Float4 b) { return {wasm_f32x4_ge(a.v, b.v)}; }
inline Mask4 operator&(Mask4 a, Mask4 b) { return {wasm_v128_and(a.v, b.v)}; }
inline Mask4 operator|(Mask4 a, Mask4 b) { return {wasm_v128_or(a.v, b.v)}; }
inline Mask4 operator!(Mask4 a) { return {wasm_v128_not(a.v)}; }
inline int LaneBits(Mask4 m) { return static_cast<int>(wasm_i32x4_bitmask(m.v)); }
inline Float4 Select(Mask4 m, Float4 ifTrue, Float4 ifFalse) { return {wasm_v128_bitselect(ifTrue.v, ifFalse.v, m.v)}; }

inline Float4 InterleaveLow(Float4 a, Float4 b) { return {wasm_i32x4_shuffle(a.v, b.v, 0, 4, 1, 5)}; }
inline Float4 InterleaveHigh(Float4 a, Float4 b) { return {wasm_i32x4_shuffle(a.v, b.v, 2, 6, 3, 7)}; }
inline Float4 LowHalves(Float4 a, Float4 b) { return {wasm_i32x4_shuffle(a.v, b.v, 0, 1, 4, 5)}; }
inline Float4 HighHalves(Float4 a, Float4 b) { return {wasm_i32x4_shuffle(a.v, b.v, 2, 3, 6, 7)}; }

// The conversion saturates; lanes outside the int32 range and NaN are set to
// 0x80000000 afterwards, as the other forms give them.
inline Bits4 TruncateToBits(Float4 a) {
    const v128_t fits = wasm_v128_and(wasm_f32x4_gt(a.v, wasm_f32x4_splat(-2147483904.0f)),
                                      wasm_f32x4_lt(a.v, wasm_f32x4_splat(2147483648.0f)));
    return {wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(a.v), wasm_u32x4_splat(0x80000000u), fits)};
}
inline Float4 ToFloat4(Bits4 a) { return {wasm_f32x4_convert_i32x4(a.v)}; }  // as signed integers
inline Bits4 BitsOf(Float4 a) { return {a.v}; }
inline Float4 FloatOf(Bits4 a) { return {a.v}; }
inline Bits4 SplatBits4(std::uint32_t x) { return {wasm_u32x4_splat(x)}; }
inline Bits4 operator&(Bits4 a, Bits4 b) { return {wasm_v128_and(a.v, b.v)}; }
inline Bits4 operator|(Bits4 a, Bits4 b) { return {wasm_v128_or(a.v, b.v)}; }
inline Bits4 operator^(Bits4 a, Bits4 b) { return {wasm_v128_xor(a.v, b.v)}; }
inline Bits4 operator+(Bits4 a, Bits4 b) { return {wasm_i32x4_add(a.v, b.v)}; }
template <int n>
Bits4 ShiftLeft(Bits4 a) {
    return {wasm_i32x4_shl(a.v, n)};
}
inline Mask4 operator==(Bits4 a, Bits4 b) { return {wasm_i32x4_eq(a.v, b.v)}; }
inline Bits4 Load4Bits(const std::uint32_t* p) { return {wasm_v128_load(p)}; }
inline void Store4(std::uint32_t* p, Bits4 a) { wasm_v128_store(p, a.v); }

#else

namespace float4_detail {
template <class R, class A, class F>
R Each(const A& a, const A& b, F f) {
    R r;
    for (int k = 0; k < 4; ++k) r.lane[k] = f(a.lane[k], b.lane[k]);
    return r;
}
inline Mask4 MaskFrom(const Float4& a, const Float4& b, bool (*test)(float, float)) {
    Mask4 m;
    for (int k = 0; k < 4; ++k) m.lane[k] = test(a.lane[k], b.lane[k]) ? 0xFFFFFFFFu : 0u;
    return m;
}
}  // namespace float4_detail

inline Float4 Load4(const float* p) {
    Float4 r;
    std::memcpy(r.lane, p, sizeof r.lane);
    return r;
}
inline void Store4(float* p, Float4 a) { std::memcpy(p, a.lane, sizeof a.lane); }
inline Float4 Splat4(float x) { return {{x, x, x, x}}; }
inline Float4 operator+(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x + y; });
}
inline Float4 operator-(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x - y; });
}
inline Float4 operator*(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x * y; });
}
inline Float4 operator/(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x / y; });
}
inline Float4 operator-(Float4 a) {
    for (float& x : a.lane) x = -x;
    return a;
}
inline Float4 Abs(Float4 a) {
    for (float& x : a.lane) x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu);
    return a;
}
inline Float4 Sqrt(Float4 a) {
    for (float& x : a.lane) x = std::sqrt(x);
    return a;
}
inline Float4 Max(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline Float4 Min(Float4 a, Float4 b) {
    return float4_detail::Each<Float4>(a, b, [](float x, float y) { return x < y ? x : y; });
}

inline Mask4 operator==(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x == y; });
}
inline Mask4 operator!=(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x != y; });
}
inline Mask4 operator<(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x < y; });
}
inline Mask4 operator<=(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x <= y; });
}
inline Mask4 operator>(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x > y; });
}
inline Mask4 operator>=(Float4 a, Float4 b) {
    return float4_detail::MaskFrom(a, b, [](float x, float y) { return x >= y; });
}
inline Mask4 operator&(Mask4 a, Mask4 b) {
    return float4_detail::Each<Mask4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x & y; });
}
inline Mask4 operator|(Mask4 a, Mask4 b) {
    return float4_detail::Each<Mask4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; });
}
inline Mask4 operator!(Mask4 a) {
    for (std::uint32_t& x : a.lane) x = ~x;
    return a;
}
inline int LaneBits(Mask4 m) {
    int bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<int>(m.lane[k] >> 31) << k;
    return bits;
}
inline Float4 Select(Mask4 m, Float4 ifTrue, Float4 ifFalse) {
    Float4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = m.lane[k] != 0 ? ifTrue.lane[k] : ifFalse.lane[k];
    return r;
}

inline Float4 InterleaveLow(Float4 a, Float4 b) { return {{a.lane[0], b.lane[0], a.lane[1], b.lane[1]}}; }
inline Float4 InterleaveHigh(Float4 a, Float4 b) { return {{a.lane[2], b.lane[2], a.lane[3], b.lane[3]}}; }
inline Float4 LowHalves(Float4 a, Float4 b) { return {{a.lane[0], a.lane[1], b.lane[0], b.lane[1]}}; }
inline Float4 HighHalves(Float4 a, Float4 b) { return {{a.lane[2], a.lane[3], b.lane[2], b.lane[3]}}; }

inline Bits4 TruncateToBits(Float4 a) {
    Bits4 r;
    for (int k = 0; k < 4; ++k) {
        const float x = a.lane[k];
        const bool fits = x > -2147483904.0f && x < 2147483648.0f;  // NaN fails too
        r.lane[k] = fits ? static_cast<std::uint32_t>(static_cast<std::int32_t>(x)) : 0x80000000u;
    }
    return r;
}
inline Float4 ToFloat4(Bits4 a) {
    Float4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = static_cast<float>(static_cast<std::int32_t>(a.lane[k]));
    return r;
}
inline Bits4 BitsOf(Float4 a) { return std::bit_cast<Bits4>(a); }
inline Float4 FloatOf(Bits4 a) { return std::bit_cast<Float4>(a); }
inline Bits4 SplatBits4(std::uint32_t x) { return {{x, x, x, x}}; }
inline Bits4 operator&(Bits4 a, Bits4 b) {
    return float4_detail::Each<Bits4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x & y; });
}
inline Bits4 operator|(Bits4 a, Bits4 b) {
    return float4_detail::Each<Bits4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; });
}
inline Bits4 operator^(Bits4 a, Bits4 b) {
    return float4_detail::Each<Bits4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x ^ y; });
}
inline Bits4 operator+(Bits4 a, Bits4 b) {
    return float4_detail::Each<Bits4>(a, b, [](std::uint32_t x, std::uint32_t y) { return x + y; });
}
template <int n>
Bits4 ShiftLeft(Bits4 a) {
    for (std::uint32_t& x : a.lane) x <<= n;
    return a;
}
inline Mask4 operator==(Bits4 a, Bits4 b) {
    Mask4 m;
    for (int k = 0; k < 4; ++k) m.lane[k] = a.lane[k] == b.lane[k] ? 0xFFFFFFFFu : 0u;
    return m;
}
inline Bits4 Load4Bits(const std::uint32_t* p) {
    Bits4 r;
    std::memcpy(r.lane, p, sizeof r.lane);
    return r;
}
inline void Store4(std::uint32_t* p, Bits4 a) { std::memcpy(p, a.lane, sizeof a.lane); }

#endif

// Lane k of a, through memory so that both forms read alike.
inline float Lane(Float4 a, int k) {
    float lanes[4];
    Store4(lanes, a);
    return lanes[k];
}

}  // inline namespace

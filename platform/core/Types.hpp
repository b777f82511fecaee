#pragma once
// Value types shared by every subsystem: points, colours, quads and blend modes.
#include <array>
#include <cstdint>

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Point2 operator*(Point2 a, float k) { return {a.x * k, a.y * k}; }
constexpr bool operator==(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

// Whole-pixel point, as used for emitter positions.
struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(IntPoint, IntPoint) = default;
};

struct IntSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(IntSize, IntSize) = default;
};

// 0xAARRGGBB.
using Colour = std::uint32_t;

constexpr std::uint8_t AlphaOf(Colour c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t RedOf(Colour c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t GreenOf(Colour c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(Colour c) { return static_cast<std::uint8_t>(c); }

// One colour per corner: top-left, top-right, bottom-right, bottom-left.
struct Colour4 {
    std::array<Colour, 4> corner{};

    static constexpr Colour4 Uniform(Colour c) { return Colour4{{c, c, c, c}}; }
    friend constexpr bool operator==(const Colour4&, const Colour4&) = default;
};

// Four corners: top-left, top-right, bottom-right, bottom-left.
struct Quad {
    std::array<Point2, 4> corner{};
};

// result = source × source factor + destination × destination factor.
enum DrawEffect : std::uint8_t {
    EffectNone = 0,        // keep whatever blending the canvas used last
    EffectBlend = 1,       // (src α, 1 − src α)
    EffectShadow = 2,      // (0, 1 − src α)
    EffectAdd = 3,         // (src α, 1)
    EffectMultiply = 4,    // (0, src colour)
    EffectAddVariant = 5,  // blends exactly as EffectAdd
};

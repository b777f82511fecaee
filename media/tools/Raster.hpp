#pragma once
// Small drawing kit shared by the media tools: a float RGBA picture with
// "over" compositing, anti-aliased shape coverage by supersampling, smooth
// steps, and a repeatable value noise. Header only, because each tool is one
// program built from one source file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/core/Numeric.hpp"
#include "platform/graphics/PngCodec.hpp"

namespace raster {

constexpr float kPi = 3.14159265358979f;

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

inline float Mix(float a, float b, float t) { return a + (b - a) * t; }

struct Rgb {
    float r = 1, g = 1, b = 1;
};

inline Rgb Mix(Rgb a, Rgb b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
inline Rgb Scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// Straight (not premultiplied) colour, 0..1 per channel.
struct Pixel {
    float r = 1, g = 1, b = 1, a = 0;
};

class Picture {
public:
    Picture(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    Pixel& At(int x, int y) { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    const Pixel& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

    // Porter-Duff "over" with straight colours.
    void Over(int x, int y, Rgb colour, float alpha) {
        alpha = Clamp01(alpha);
        if (alpha <= 0.0f || x < 0 || y < 0 || x >= width_ || y >= height_) return;
        Pixel& d = At(x, y);
        const float outA = alpha + d.a * (1.0f - alpha);
        const auto blend = [&](float s, float dst) { return (s * alpha + dst * d.a * (1.0f - alpha)) / outA; };
        d.r = blend(colour.r, d.r);
        d.g = blend(colour.g, d.g);
        d.b = blend(colour.b, d.b);
        d.a = outA;
    }

    // Fills every pixel with `colour` at the alpha the shader gives for the pixel
    // centre (soft shapes).
    void Paint(const std::function<float(float, float)>& alphaAt, Rgb colour) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) Over(x, y, colour, alphaAt(x + 0.5f, y + 0.5f));
    }

    // As Paint, with a colour per pixel.
    void PaintShaded(const std::function<float(float, float)>& alphaAt,
                     const std::function<Rgb(float, float)>& colourAt) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const float a = alphaAt(x + 0.5f, y + 0.5f);
                if (a > 0.0f) Over(x, y, colourAt(x + 0.5f, y + 0.5f), a);
            }
    }

    // Hard-edged shape, anti-aliased: the fraction of a 4 × 4 grid of sample
    // points inside the shape is the pixel's coverage.
    void Fill(const std::function<bool(float, float)>& inside, const std::function<Rgb(float, float)>& colourAt,
              float opacity = 1.0f) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const float c = Coverage(inside, static_cast<float>(x), static_cast<float>(y));
                if (c > 0.0f) Over(x, y, colourAt(x + 0.5f, y + 0.5f), c * opacity);
            }
    }

    static float Coverage(const std::function<bool(float, float)>& inside, float x, float y) {
        int hits = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                if (inside(x + (i + 0.5f) / 4.0f, y + (j + 0.5f) / 4.0f)) ++hits;
        return static_cast<float>(hits) / 16.0f;
    }

    // 8-bit RGBA, channels rounded to the nearest.
    std::vector<std::uint8_t> Rgba8() const {
        std::vector<std::uint8_t> out;
        out.reserve(pixels_.size() * 4);
        const auto byte = [](float v) { return static_cast<std::uint8_t>(RoundHalfEven(Clamp01(v) * 255.0f)); };
        for (const Pixel& p : pixels_) {
            out.push_back(byte(p.r));
            out.push_back(byte(p.g));
            out.push_back(byte(p.b));
            out.push_back(byte(p.a));
        }
        return out;
    }

private:
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

// Repeatable value noise in 0..1: the same picture on every run and system.
inline float Lattice(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

inline float ValueNoise(float x, float y, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = SaturateToInt32(fx);
    const int iy = SaturateToInt32(fy);
    const float tx = SmoothStep(0.0f, 1.0f, x - fx);
    const float ty = SmoothStep(0.0f, 1.0f, y - fy);
    const float top = Mix(Lattice(ix, iy, seed), Lattice(ix + 1, iy, seed), tx);
    const float bottom = Mix(Lattice(ix, iy + 1, seed), Lattice(ix + 1, iy + 1, seed), tx);
    return Mix(top, bottom, ty);
}

// Four octaves of value noise, 0..1.
inline float Fbm(float x, float y, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1, frequency = 1;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x * frequency, y * frequency, seed + static_cast<std::uint32_t>(octave));
        weight += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    return sum / weight;
}

inline bool Save(const Picture& picture, const std::filesystem::path& file, IntSize patternSize = {}) {
    const std::vector<std::uint8_t> rgba = picture.Rgba8();
    if (!platform::EncodePng(file, IntSize{picture.Width(), picture.Height()}, rgba, patternSize)) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

}  // namespace raster

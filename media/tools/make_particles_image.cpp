// make_particles_image <output folder> <media folder>
//
// Writes particles.image: the patterns every particle system of the show draws
// with, 32 × 32 pixels each, eight to a row, numbered row by row:
//
//    0  soft round glow        (bright centre fading smoothly to the rim)
//    1  small hard dot         (anti-aliased disc, radius 4)
//    2  sharp star             (sparkle: four long rays, four short diagonal rays)
//    3  ring                   (thin soft annulus, radius 11)
//    4  spark                  (streak along the x axis, for particles turned
//                               to their direction of flight)
//    5  smoke puff             (ragged cloudy blob, lit from the top left)
//    6  flame tongue           (teardrop pointing up)
//    7  five-pointed star      (hard-edged, point up)
//    8 … 15  fire to smoke     (an animation: 8 is a dense hot puff, each
//                               following pattern larger, thinner and more
//                               ragged, 15 a faint wisp; run it with
//                               pattern 8 and frameend 15)
//   16 … 31  burning star      (an animation: 16 a white-hot bloom, then a
//                               glint that flashes between rayed stars and dim
//                               dots, turning as it goes, and dies down to a
//                               faint ember at 31; run it with pattern 16 and
//                               frameend 31, and particles of different lives
//                               twinkle out of step)
//
// The shapes are white; their alpha carries the shape, so the particle colour
// tints them. A pattern's outer 1.5-pixel frame is fully transparent, so that
// filtering never bleeds one pattern into its neighbour. The PNG carries the
// `pattern-size` text chunk "32x32".
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "media/tools/Raster.hpp"

namespace {

using raster::Clamp01;
using raster::kPi;
using raster::Rgb;
using raster::SmoothStep;

constexpr int kPattern = 32;
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr float kCentre = kPattern / 2.0f;

// Shapes are written in pattern coordinates: (0, 0) is the pattern's top-left
// corner, (16, 16) its centre.
using Shader = std::function<float(float, float)>;

float Radius(float x, float y) { return std::hypot(x - kCentre, y - kCentre); }

// Fades to zero at the pattern's border.
float BorderWindow(float x, float y) {
    const float edge = std::min(std::min(x, kPattern - x), std::min(y, kPattern - y));
    return SmoothStep(1.5f, 3.0f, edge);
}

float Glow(float x, float y) {
    const float r = Radius(x, y) / kCentre;
    return std::exp(-4.5f * r * r) * (1.0f - SmoothStep(0.75f, 0.95f, r));
}

float Dot(float x, float y) {
    // Exact pixel coverage of a disc of radius 4, approximated by a one-pixel ramp.
    return Clamp01(4.0f + 0.5f - Radius(x, y));
}

// A ray of light through the centre, `length` long each way and `width` wide at
// its root, tapering to a point; `along` and `across` are taken from the centre.
float Ray(float along, float across, float length, float width) {
    const float t = std::fabs(along) / length;
    if (t >= 1.0f) return 0.0f;
    const float w = width * (1.0f - t) + 0.35f;
    return std::pow(1.0f - t, 1.5f) * std::exp(-(across * across) / (w * w));
}

// Two crossed rays turned by `turn` radians from the axes.
float Cross(float x, float y, float length, float width, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    const float dx = x - kCentre, dy = y - kCentre;
    const float u = dx * c + dy * s;
    const float v = dy * c - dx * s;
    return std::max(Ray(u, v, length, width), Ray(v, u, length, width));
}

float Sparkle(float x, float y) {
    const float straight = Cross(x, y, 14.5f, 1.6f, 0.0f);
    const float diagonal = 0.85f * Cross(x, y, 10.0f, 1.3f, kPi / 4.0f);
    const float r = Radius(x, y);
    const float core = std::exp(-(r * r) / 6.0f);
    return Clamp01(std::max({straight, diagonal, core}));
}

// One step of the burning star: a soft halo, a round core and crossed rays,
// all at `peak` brightness (rays of length 0 leave a plain dot).
struct StarStep {
    float halo;  // radius of the soft halo, 0 for none
    float core;  // radius of the core
    float rays;  // length of the rays
    float turn;  // turn of the rays from the axes, radians
    float peak;
};

float BurningStar(float x, float y, const StarStep& step) {
    const float r = Radius(x, y);
    const float core = std::exp(-(r * r) / (step.core * step.core));
    const float halo = step.halo > 0.0f ? 0.55f * std::exp(-(r * r) / (step.halo * step.halo)) : 0.0f;
    const float rays = step.rays > 0.0f ? Cross(x, y, step.rays, 1.8f, step.turn) : 0.0f;
    return Clamp01(step.peak * std::max({core, halo, rays}));
}

float Ring(float x, float y) {
    const float d = (Radius(x, y) - 11.0f) / 1.6f;
    return std::exp(-d * d);
}

float Spark(float x, float y) {
    const float dx = (x - kCentre) / 13.0f;
    const float dy = (y - kCentre) / 1.7f;
    // A brighter head on the right (the direction of flight at angle 0), a thin tail on the left.
    const float head = dx > 0.0f ? 1.0f - 0.3f * dx : 1.0f + 0.2f * dx;
    return Clamp01(head * std::exp(-dx * dx * (dx > 0.0f ? 3.0f : 1.2f) - dy * dy));
}

// A cloudy blob of radius `size`, its density thinned by `thin` (0: dense) and
// roughened by noise taken at `seed`.
float Puff(float x, float y, float size, float thin, std::uint32_t seed, float peak) {
    const float dx = (x - kCentre) / size;
    const float dy = (y - kCentre) / size;
    const float noise = raster::Fbm(x / 6.0f, y / 6.0f, seed);
    // Noise pushes the rim in and out, so the outline is ragged.
    const float r = std::hypot(dx, dy) + (noise - 0.5f) * (0.35f + 0.5f * thin);
    const float body = std::pow(Clamp01(1.0f - r), 1.0f + thin);
    const float texture = 1.0f - (0.3f + 0.5f * thin) * (1.0f - noise);
    return Clamp01(peak * body * texture * 1.6f);
}

float Smoke(float x, float y) { return 0.9f * Puff(x, y, 13.5f, 0.35f, 17u, 1.0f); }

Rgb SmokeShade(float x, float y) {
    // Light from the top left: greyer toward the bottom right.
    const float k = Clamp01(((x - kCentre) + (y - kCentre)) / (2.0f * kCentre) * 0.5f + 0.5f);
    const float v = 1.0f - 0.25f * k;
    return Rgb{v, v, v};
}

float Flame(float x, float y) {
    // t runs from 0 at the rounded base (y 29) to 1 at the tip (y 3).
    const float t = (29.0f - y) / 26.0f;
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    const float halfWidth = 9.0f * std::sin(kPi * std::pow(t, 0.6f));
    if (halfWidth <= 0.0f) return 0.0f;
    const float inside = 1.0f - std::fabs(x - kCentre) / halfWidth;
    if (inside <= 0.0f) return 0.0f;
    // Soft sides, densest low in the middle, thinning toward the tip.
    return Clamp01(std::pow(inside, 0.6f) * (1.0f - std::pow(t, 3.0f)) * 1.15f);
}

bool InStar(float x, float y) {
    const float dx = x - kCentre;
    const float dy = y - (kCentre + 1.0f);  // a touch low, so the points sit evenly in the square
    const float r = std::hypot(dx, dy);
    if (r > 13.5f) return false;
    // Angle measured from straight up, clockwise.
    float a = std::atan2(dx, -dy);
    if (a < 0) a += 2.0f * kPi;
    const float sector = 2.0f * kPi / 5.0f;
    const float local = std::fmod(a, sector) / sector;    // 0 at a point, 0.5 between two points
    const float toward = std::fabs(local - 0.5f) * 2.0f;  // 1 at a point, 0 between
    // The edge between an outer point (radius 13.5) and an inner corner (radius 5.5)
    // is a straight line; intersect the ray with it.
    const float outer = 13.5f, inner = 5.5f;
    const float half = sector / 2.0f;
    const float theta = (1.0f - toward) * half;  // angle from the nearest point
    const float px = outer, py = 0.0f;
    const float qx = inner * std::cos(half), qy = inner * std::sin(half);
    // Ray from the centre at angle theta: (cos, sin) * s; edge P + (Q - P) u.
    const float ex = qx - px, ey = qy - py;
    const float c = std::cos(theta), s = std::sin(theta);
    const float denom = c * ey - s * ex;
    const float limit = (px * ey - py * ex) / denom;
    return r <= limit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_particles_image <output folder> [media folder]\n");
        return 2;
    }
    raster::Picture picture(kPattern * kColumns, kPattern * kRows);
    const Rgb white{1, 1, 1};

    const auto place = [&](int pattern, const Shader& alpha, const std::function<Rgb(float, float)>& colour) {
        const int ox = (pattern % kColumns) * kPattern;
        const int oy = (pattern / kColumns) * kPattern;
        for (int y = 0; y < kPattern; ++y)
            for (int x = 0; x < kPattern; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float a = alpha(px, py) * BorderWindow(px, py);
                picture.Over(ox + x, oy + y, colour(px, py), a);
            }
    };
    const auto plain = [&](float, float) { return white; };
    // Hard shapes get 4 × 4 supersampled coverage.
    const auto covered = [](std::function<bool(float, float)> inside) {
        return [inside](float px, float py) { return raster::Picture::Coverage(inside, px - 0.5f, py - 0.5f); };
    };

    place(0, Glow, plain);
    place(1, Dot, plain);
    place(2, Sparkle, plain);
    place(3, Ring, plain);
    place(4, Spark, plain);
    place(5, Smoke, SmokeShade);
    place(6, Flame, plain);
    place(7, covered(InStar), plain);
    for (int k = 0; k < 8; ++k) {
        const float t = k / 7.0f;
        const float size = 8.0f + 6.0f * t;
        const float peak = 1.0f - 0.65f * t;
        const std::uint32_t seed = 101u + static_cast<std::uint32_t>(k) * 7u;
        place(
            8 + k, [=](float x, float y) { return Puff(x, y, size, t, seed, peak); }, plain);
    }

    // The burning star, white-hot bloom first and ember last; the bright steps
    // alternate with dim ones and turn their rays, so the star twinkles.
    constexpr float kEighth = kPi / 8.0f;
    const StarStep burning[16] = {
        {9.0f, 6.5f, 0.0f, 0.0f, 1.0f},      // 16 bloom
        {7.0f, 5.5f, 14.0f, 0.0f, 1.0f},     // 17 bloom with rays
        {0.0f, 5.0f, 14.5f, kEighth, 1.0f},  // 18
        {0.0f, 4.0f, 0.0f, 0.0f, 0.55f},     // 19 dim
        {0.0f, 4.8f, 13.5f, 2.0f * kEighth, 1.0f},
        {0.0f, 4.5f, 7.0f, 0.0f, 0.85f},
        {0.0f, 4.5f, 13.0f, 3.0f * kEighth, 1.0f},
        {0.0f, 3.7f, 0.0f, 0.0f, 0.5f},  // 23 dim
        {0.0f, 4.2f, 12.0f, 0.0f, 1.0f},
        {0.0f, 4.0f, 6.0f, kEighth, 0.8f},
        {0.0f, 4.0f, 11.0f, 2.0f * kEighth, 0.95f},
        {0.0f, 3.3f, 0.0f, 0.0f, 0.45f},  // 27 dim
        {0.0f, 3.7f, 9.0f, 3.0f * kEighth, 0.85f},
        {0.0f, 3.3f, 4.5f, 0.0f, 0.65f},
        {0.0f, 2.9f, 0.0f, 0.0f, 0.55f},  // 30 ember
        {0.0f, 2.4f, 0.0f, 0.0f, 0.35f},  // 31 faint ember
    };
    for (int k = 0; k < 16; ++k) {
        const StarStep step = burning[k];
        place(
            16 + k, [=](float x, float y) { return BurningStar(x, y, step); }, plain);
    }

    const std::filesystem::path out = std::filesystem::path(argv[1]) / "particles.image";
    return raster::Save(picture, out, IntSize{kPattern, kPattern}) ? 0 : 1;
}

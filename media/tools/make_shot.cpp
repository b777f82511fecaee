// make_shot <output folder> <media folder>
//
// Writes shot.image, the picture that slides and turns across the logo phase: a
// two-tier birthday cake with five lit candles on a plate, with a few sparkles,
// on a transparent background. The show adds it to the frame at alpha 128 over
// the star field, so the colours are bright and saturated (dark tones would
// vanish). One pattern: no pattern-size chunk.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "media/tools/Raster.hpp"

namespace {

using raster::Clamp01;
using raster::Rgb;
using raster::SmoothStep;

constexpr int kSize = 288;
constexpr float kCentreX = kSize / 2.0f;

Rgb Shade(Rgb c, float k) { return Rgb{Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k)}; }

Rgb Lighten(Rgb c, float t) { return raster::Mix(c, Rgb{1, 1, 1}, Clamp01(t)); }

// Light on a vertical cylinder seen from the front, lit from the upper left:
// darker toward both sides, a highlight left of the middle.
float CylinderLight(float x, float centre, float halfWidth) {
    const float t = std::clamp((x - centre) / halfWidth, -1.0f, 1.0f);
    return 0.62f + 0.45f * std::sqrt(1.0f - t * t) + 0.35f * std::exp(-std::pow((t + 0.45f) / 0.16f, 2.0f));
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// The front rim of an ellipse: its lower half's y at x, or cy at and beyond the ends.
float FrontRim(float x, float cx, float cy, float rx, float ry) {
    const float t = (x - cx) / rx;
    return cy + ry * std::sqrt(std::max(0.0f, 1.0f - t * t));
}

struct Tier {
    float cx, top, bottom, rx, ry;
    Rgb body, icing, top_face;
};

void DrawTier(raster::Picture& p, const Tier& t, float dripPeriod, float dripPhase) {
    // Side wall: between the rims of the top and bottom ellipses.
    p.Fill(
        [&](float x, float y) {
            if (std::fabs(x - t.cx) > t.rx) return false;
            return y >= t.top && y <= FrontRim(x, t.cx, t.bottom, t.rx, t.ry);
        },
        [&](float x, float) { return Shade(t.body, CylinderLight(x, t.cx, t.rx)); });
    // A band of darker colour low on the wall and a row of bright sugar pearls.
    p.Fill(
        [&](float x, float y) {
            if (std::fabs(x - t.cx) > t.rx) return false;
            const float rim = FrontRim(x, t.cx, t.bottom, t.rx, t.ry);
            return y >= rim - 10.0f && y <= rim - 4.0f;
        },
        [&](float x, float) { return Shade(Lighten(t.body, 0.35f), CylinderLight(x, t.cx, t.rx)); });
    const Rgb pearls[] = {{1.0f, 0.95f, 0.3f}, {0.3f, 1.0f, 0.9f}, {0.6f, 1.0f, 0.35f}};
    int index = 0;
    for (float x = t.cx - t.rx + 12.0f; x <= t.cx + t.rx - 11.0f; x += 17.0f, ++index) {
        const float y = (t.top + FrontRim(x, t.cx, t.bottom, t.rx, t.ry)) / 2.0f + 4.0f;
        const Rgb c = pearls[index % 3];
        p.Fill([&](float px, float py) { return InEllipse(px, py, x, y, 4.2f, 4.2f); },
               [&](float px, float py) {
                   const float h = std::exp(-((px - x + 1.5f) * (px - x + 1.5f) + (py - y + 1.5f) * (py - y + 1.5f)) /
                                            3.0f);
                   return Lighten(c, h);
               });
    }
    // Top face.
    p.Fill([&](float x, float y) { return InEllipse(x, y, t.cx, t.top, t.rx, t.ry); },
           [&](float x, float y) {
               const float k = 1.0f - 0.15f * Clamp01((x - t.cx) / t.rx + (y - t.top) / t.ry);
               return Shade(t.top_face, k);
           });
    // Icing running over the front edge in rounded drips.
    p.Fill(
        [&](float x, float y) {
            if (std::fabs(x - t.cx) > t.rx) return false;
            const float rim = FrontRim(x, t.cx, t.top, t.rx, t.ry);
            // Drips are centred every `dripPeriod` pixels, each of its own length, with round ends.
            const float u = (x - t.cx) / dripPeriod + dripPhase;
            const float nearest = std::round(u);
            const float d = std::fabs(u - nearest) * dripPeriod;
            const float halfWidth = 0.3f * dripPeriod;
            const float length = 7.0f + 9.0f * raster::Lattice(SaturateToInt32(nearest), 7, 3u);
            float drip = 4.0f;
            if (d < halfWidth) {
                // A straight run ending in a half disc of radius halfWidth.
                const float e = d / halfWidth;
                drip = std::max(drip, 4.0f + length - halfWidth + halfWidth * std::sqrt(1.0f - e * e));
            }
            return y >= t.top - 1.0f && y <= rim + drip;
        },
        [&](float x, float) { return Shade(t.icing, 0.85f + 0.2f * CylinderLight(x, t.cx, t.rx) / 1.4f); });
    // The icing's top stays the top face's colour inside the ellipse.
    p.Fill([&](float x, float y) { return InEllipse(x, y, t.cx, t.top, t.rx - 3.0f, t.ry - 2.0f); },
           [&](float, float) { return t.top_face; });
}

void DrawCandle(raster::Picture& p, float cx, float base, Rgb stripe) {
    const float halfWidth = 4.5f, height = 40.0f;
    const float top = base - height;
    p.Fill(
        [&](float x, float y) {
            return std::fabs(x - cx) <= halfWidth && y >= top && y <= FrontRim(x, cx, base, halfWidth, 1.8f);
        },
        [&](float x, float y) {
            // Stripes winding round the candle.
            const bool striped = std::fmod((y - top) + (x - cx) * 0.9f + 40.0f, 10.0f) < 4.5f;
            const Rgb c = striped ? stripe : Rgb{1.0f, 0.97f, 0.92f};
            return Shade(c, CylinderLight(x, cx, halfWidth));
        });
    p.Fill([&](float x, float y) { return InEllipse(x, y, cx, top, halfWidth, 1.8f); },
           [&](float, float) { return Lighten(stripe, 0.6f); });
    // Wick.
    p.Fill([&](float x, float y) { return std::fabs(x - cx) <= 0.8f && y >= top - 6.0f && y <= top; },
           [&](float, float) {
               return Rgb{0.35f, 0.3f, 0.25f};
           });

    // Flame: a glow, then an orange teardrop, then a white-yellow core.
    const float fy = top - 14.0f;
    p.Paint(
        [&](float x, float y) {
            const float d2 = ((x - cx) * (x - cx) + (y - fy) * (y - fy) * 0.7f) / 220.0f;
            return 0.55f * std::exp(-d2);
        },
        Rgb{1.0f, 0.6f, 0.15f});
    const auto teardrop = [&](float scale) {
        return [=](float x, float y) {
            // Round bottom of radius 6 × scale at fy + 3, tapering to a tip 15 × scale above it.
            const float r = 6.0f * scale;
            const float by = fy + 3.0f * scale;
            if (y >= by) return InEllipse(x, y, cx, by, r, r);
            const float t = (by - y) / (15.0f * scale);
            if (t > 1.0f) return false;
            const float half = r * std::sqrt(1.0f - t) * (1.0f - 0.25f * t);
            return std::fabs(x - cx + 1.2f * t * t * scale) <= half;
        };
    };
    p.Fill(teardrop(1.0f), [](float, float) { return Rgb{1.0f, 0.55f, 0.1f}; });
    p.Fill(teardrop(0.62f), [](float, float) { return Rgb{1.0f, 0.92f, 0.45f}; });
    p.Fill(teardrop(0.32f), [](float, float) { return Rgb{1.0f, 1.0f, 0.95f}; });
}

void DrawSparkle(raster::Picture& p, float cx, float cy, float size, Rgb colour) {
    p.Paint(
        [&](float x, float y) {
            const float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
            const float rays = std::max(std::exp(-dy * dy / 1.2f) * Clamp01(1.0f - dx / size),
                                        std::exp(-dx * dx / 1.2f) * Clamp01(1.0f - dy / size));
            const float core = std::exp(-(dx * dx + dy * dy) / (size * 0.6f));
            return Clamp01(std::max(rays, core));
        },
        colour);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_shot <output folder> [media folder]\n");
        return 2;
    }
    raster::Picture p(kSize, kSize);

    // Plate, with a bright rim.
    p.Fill([](float x, float y) { return InEllipse(x, y, kCentreX, 252.0f, 134.0f, 24.0f); },
           [](float x, float y) {
               const float k = 0.8f + 0.3f * SmoothStep(0.0f, 1.0f, 1.0f - std::fabs(x - kCentreX) / 134.0f);
               return Shade(Rgb{0.55f, 0.85f, 1.0f}, k * (y < 252.0f ? 1.1f : 0.95f));
           });
    p.Fill([](float x, float y) { return InEllipse(x, y, kCentreX, 249.0f, 118.0f, 17.0f); },
           [](float, float) {
               return Rgb{0.8f, 0.95f, 1.0f};
           });

    const Tier lower{kCentreX,
                     172.0f,
                     246.0f,
                     100.0f,
                     17.0f,
                     Rgb{1.0f, 0.3f, 0.62f},
                     Rgb{1.0f, 0.93f, 0.97f},
                     Rgb{1.0f, 0.8f, 0.9f}};
    const Tier upper{kCentreX,
                     112.0f,
                     170.0f,
                     68.0f,
                     12.0f,
                     Rgb{0.62f, 0.4f, 1.0f},
                     Rgb{1.0f, 0.98f, 0.88f},
                     Rgb{0.95f, 0.9f, 1.0f}};
    DrawTier(p, lower, 24.0f, 0.1f);
    DrawTier(p, upper, 20.0f, 0.35f);

    // Candles on the top face, the outer ones further back.
    const Rgb stripes[] = {
        {1.0f, 0.25f, 0.3f}, {0.2f, 0.85f, 1.0f}, {1.0f, 0.85f, 0.1f}, {0.35f, 1.0f, 0.45f}, {1.0f, 0.4f, 0.9f}};
    const float xs[] = {-46.0f, -23.0f, 0.0f, 23.0f, 46.0f};
    const float depth[] = {-3.0f, 3.0f, 6.0f, 3.0f, -3.0f};
    const int order[] = {0, 4, 1, 3, 2};  // back to front
    for (int i : order) DrawCandle(p, kCentreX + xs[i], upper.top + depth[i], stripes[i]);

    DrawSparkle(p, 40.0f, 70.0f, 11.0f, Rgb{1.0f, 0.95f, 0.5f});
    DrawSparkle(p, 250.0f, 56.0f, 13.0f, Rgb{0.6f, 1.0f, 1.0f});
    DrawSparkle(p, 232.0f, 128.0f, 7.0f, Rgb{1.0f, 0.7f, 0.95f});
    DrawSparkle(p, 58.0f, 136.0f, 8.0f, Rgb{0.7f, 1.0f, 0.6f});
    DrawSparkle(p, 144.0f, 16.0f, 9.0f, Rgb{1.0f, 1.0f, 1.0f});

    return raster::Save(p, std::filesystem::path(argv[1]) / "shot.image") ? 0 : 1;
}

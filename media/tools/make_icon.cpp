// make_icon <output folder> <media folder>
//
// Writes the icon of the show: quorvane-48.png, quorvane-128.png and
// quorvane-256.png, the sizes the Linux package installs; icon.image, the 64 × 64
// record of media.asdb the show puts on its window; and quorvane.ico, which the
// Windows build compiles into its programs (16, 32, 48 and 256 pixels, each a PNG
// entry, as Windows reads them since Vista). It is drawn from the
// show's own records, which make_model and make_particles_image write into the
// same output folder first: the spinning "GX" point model (gx.v3d), slightly
// turned and seen in perspective as in the main phase, each point a gold glow of
// particles.image pattern 0 added to the picture, on a night sky of grey stars.
//
// Each size is drawn at its own resolution (not scaled down from the largest), so
// that the small icon's glows stay as sharp as the large one's. Of these only
// icon.image goes into media.asdb: the pack step takes no .png or .ico files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "media/tools/Raster.hpp"

namespace fs = std::filesystem;

namespace {

using raster::Clamp01;
using raster::Rgb;
using raster::SmoothStep;

struct ModelPoint {
    float x, y, z;
};

// gx.v3d: "cnt: N", then N lines "pnt: x,y,z,tag"; every line has a five-character prefix.
bool ReadModel(const fs::path& file, std::vector<ModelPoint>& points) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line.rfind("cnt: ", 0) != 0) return false;
    while (std::getline(in, line)) {
        if (line.rfind("pnt: ", 0) != 0) continue;
        std::istringstream fields(line.substr(5));
        ModelPoint p{};
        char comma1 = 0, comma2 = 0;
        if (fields >> p.x >> comma1 >> p.y >> comma2 >> p.z && comma1 == ',' && comma2 == ',') points.push_back(p);
    }
    return !points.empty();
}

// The alpha of one pattern of an image record, 0..1.
struct Sprite {
    int size = 0;
    std::vector<float> alpha;

    // Bilinear, with u and v in 0..1 across the pattern; 0 outside it.
    float At(float u, float v) const {
        const float x = u * static_cast<float>(size) - 0.5f;
        const float y = v * static_cast<float>(size) - 0.5f;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const float tx = x - static_cast<float>(x0);
        const float ty = y - static_cast<float>(y0);
        const auto texel = [&](int i, int j) {
            return i < 0 || j < 0 || i >= size || j >= size ? 0.0f : alpha[static_cast<std::size_t>(j * size + i)];
        };
        return raster::Mix(raster::Mix(texel(x0, y0), texel(x0 + 1, y0), tx),
                           raster::Mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx), ty);
    }
};

bool ReadGlow(const fs::path& file, Sprite& glow) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    platform::DecodedPng png;
    if (!platform::DecodePng(bytes, png) || png.patternSize.width != png.patternSize.height) return false;
    glow.size = png.patternSize.width;  // pattern 0: the top-left one
    glow.alpha.resize(static_cast<std::size_t>(glow.size * glow.size));
    for (int y = 0; y < glow.size; ++y)
        for (int x = 0; x < glow.size; ++x)
            glow.alpha[static_cast<std::size_t>(y * glow.size + x)] =
                png.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(png.size.width) +
                          static_cast<std::size_t>(x)) *
                             4 +
                         3] /
                255.0f;
    return true;
}

// The rounded square the icon fills, in pixels of an icon `size` wide.
struct Tile {
    float margin, radius, size;
    bool Inside(float x, float y) const {
        const float lo = margin + radius, hi = size - margin - radius;
        const float dx = std::max({lo - x, 0.0f, x - hi});
        const float dy = std::max({lo - y, 0.0f, y - hi});
        return x >= margin && y >= margin && x <= size - margin && y <= size - margin &&
               dx * dx + dy * dy <= radius * radius;
    }
};

// Light added to the picture where the tile is (additively, as the show draws its glows), up to white.
void AddLight(raster::Picture& picture, const std::vector<float>& tileCover, int x, int y, Rgb colour, float amount) {
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return;
    const float k = amount * tileCover[static_cast<std::size_t>(y * picture.Width() + x)];
    raster::Pixel& p = picture.At(x, y);
    p.r = Clamp01(p.r + colour.r * k);
    p.g = Clamp01(p.g + colour.g * k);
    p.b = Clamp01(p.b + colour.b * k);
}

bool DrawIcon(int size, const std::vector<ModelPoint>& model, const Sprite& glow, const fs::path& file) {
    const float s = static_cast<float>(size);
    raster::Picture picture(size, size);
    const Tile tile{s / 32.0f, s * 0.18f, s};

    // Night sky: black at the top, turning to the greeting's purple at the bottom.
    picture.Fill([&](float x, float y) { return tile.Inside(x, y); },
                 [&](float, float y) {
                     return raster::Mix(Rgb{0.02f, 0.02f, 0.07f}, Rgb{0.20f, 0.05f, 0.30f}, SmoothStep(0.2f * s, s, y));
                 });
    std::vector<float> tileCover(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) tileCover[static_cast<std::size_t>(y * size + x)] = picture.At(x, y).a;

    // The star field's three layers: single pixels in three greys, more of them
    // on a larger icon.
    const int stars = size * size / 220;
    for (int i = 0; i < stars; ++i) {
        const int x = static_cast<int>(raster::Lattice(i, 1, 7) * s);
        const int y = static_cast<int>(raster::Lattice(i, 2, 7) * s);
        const float grey = 0.35f + 0.3f * static_cast<float>(i % 3);
        AddLight(picture, tileCover, x, y, Rgb{grey, grey, grey}, 1.0f);
    }

    // The model turned a little about the vertical and horizontal axes, then
    // projected in perspective from the show's viewing distance.
    const float turnY = -0.42f, turnX = 0.18f, distance = 35.0f;
    struct Projected {
        float x, y, depth;
    };
    std::vector<Projected> points;
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const ModelPoint& p : model) {
        const float x1 = p.x * std::cos(turnY) + p.z * std::sin(turnY);
        const float z1 = -p.x * std::sin(turnY) + p.z * std::cos(turnY);
        const float y2 = p.y * std::cos(turnX) - z1 * std::sin(turnX);
        const float z2 = p.y * std::sin(turnX) + z1 * std::cos(turnX);
        const float k = distance / (distance + z2);
        points.push_back({x1 * k, y2 * k, z2});
        left = std::min(left, x1 * k), right = std::max(right, x1 * k);
        top = std::min(top, y2 * k), bottom = std::max(bottom, y2 * k);
    }
    // Farthest first, as the show spawns them.
    std::sort(points.begin(), points.end(), [](const Projected& a, const Projected& b) { return a.depth > b.depth; });

    // The letters fill 78% of the width, a little below the middle.
    const float unit = 0.78f * s / (right - left + 1.0f);
    const float centreX = s / 2.0f, centreY = s * 0.54f;
    const float glowSize = 1.9f * unit;  // neighbouring glows merge into strokes
    const float nearest = points.back().depth, farthest = points.front().depth;
    for (const Projected& p : points) {
        const float px = centreX + (p.x - (left + right) / 2.0f) * unit;
        const float py = centreY + (p.y - (top + bottom) / 2.0f) * unit;
        // Near points in the model's light gold, far ones in its deeper orange.
        const float nearness = farthest > nearest ? (farthest - p.depth) / (farthest - nearest) : 1.0f;
        const Rgb colour = raster::Mix(Rgb{1.0f, 0.69f, 0.25f}, Rgb{1.0f, 0.96f, 0.75f}, nearness);
        const int x0 = static_cast<int>(std::floor(px - glowSize / 2.0f));
        const int y0 = static_cast<int>(std::floor(py - glowSize / 2.0f));
        const int x1 = static_cast<int>(std::ceil(px + glowSize / 2.0f));
        const int y1 = static_cast<int>(std::ceil(py + glowSize / 2.0f));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float u = (x + 0.5f - px) / glowSize + 0.5f;
                const float v = (y + 0.5f - py) / glowSize + 0.5f;
                AddLight(picture, tileCover, x, y, colour, 0.55f * glow.At(u, v));
            }
    }
    return raster::Save(picture, file);
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// An icon file of PNG entries: the directory (type 1, one 16-byte entry per
// picture), then the pictures. A side of 256 is written as 0.
bool WriteIco(const std::vector<std::pair<int, fs::path>>& pictures, const fs::path& file) {
    std::vector<std::uint8_t> out;
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    std::vector<std::vector<std::uint8_t>> pngs;
    for (const auto& picture : pictures) {
        pngs.push_back(ReadAll(picture.second));
        if (pngs.back().empty()) return false;
    }
    put16(0);
    put16(1);
    put16(static_cast<std::uint32_t>(pictures.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto side = static_cast<std::uint8_t>(pictures[i].first >= 256 ? 0 : pictures[i].first);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(1);   // planes
        put16(32);  // bits per pixel
        put32(static_cast<std::uint32_t>(pngs[i].size()));
        put32(offset);
        offset += static_cast<std::uint32_t>(pngs[i].size());
    }
    for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(stream);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon <output folder> <media folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::vector<ModelPoint> model;
    if (!ReadModel(out / "gx.v3d", model)) {
        std::fprintf(stderr, "make_icon: cannot read the model %s\n", (out / "gx.v3d").string().c_str());
        return 1;
    }
    Sprite glow;
    if (!ReadGlow(out / "particles.image", glow)) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", (out / "particles.image").string().c_str());
        return 1;
    }
    const auto picture = [&](int size) { return out / ("quorvane-" + std::to_string(size) + ".png"); };
    for (const int size : {16, 32, 48, 128, 256}) {
        if (!DrawIcon(size, model, glow, picture(size))) return 1;
    }
    if (!DrawIcon(64, model, glow, out / "icon.image")) return 1;
    std::vector<std::pair<int, fs::path>> entries;
    for (const int size : {16, 32, 48, 256}) entries.emplace_back(size, picture(size));
    if (!WriteIco(entries, out / "quorvane.ico")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", (out / "quorvane.ico").string().c_str());
        return 1;
    }
    return 0;
}

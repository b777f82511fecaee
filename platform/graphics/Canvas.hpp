#pragma once
// The canvas records what a frame draws into a sprite batch: vertices plus draw
// calls, consecutive primitives of one texture, kind and blend effect sharing a
// call. It needs no GPU; the device sends the batch to OpenGL at the end of the
// frame, and tests read the batch directly.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Types.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

class Image;

// Trivial, so that making room for many vertices at once is a plain fill.
struct BatchVertex {
    float x, y;
    float u, v;
    Colour colour;
};

enum class PrimitiveKind : std::uint8_t { Points, Quads };

struct DrawCall {
    PrimitiveKind kind = PrimitiveKind::Quads;
    const Image* image = nullptr;     // none: untextured (points, or a pattern outside the image)
    DrawEffect effect = EffectBlend;  // the blending in force, never EffectNone
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;  // 1 per point, 4 per quad
};

struct SpriteBatch {
    std::vector<BatchVertex> vertices;
    std::vector<DrawCall> calls;

    void Clear() {
        vertices.clear();
        calls.clear();
    }
};

// One quad of a pattern of an image, in one colour: what a particle draws.
struct PatternQuad {
    Quad quad;
    Colour colour = 0;
    std::int32_t pattern = 0;
};

class Canvas {
public:
    Canvas();

    // One pixel at whole coordinates (x, y) lights pixel (x, y); alpha-blended.
    void DrawPoint(Point2 point, Colour colour);
    // Selects the image and pattern for the next textured quads; a pattern outside
    // the image (or no image) selects no texture.
    void UseImagePattern(const Image* image, std::int32_t pattern);
    // Selects a rectangle of the image, in pixels from its top-left corner, for the
    // next textured quads (a glyph of a font page); an empty rectangle or no image
    // selects no texture.
    void UseImageRegion(const Image* image, float x, float y, float width, float height);
    // Corners and colours in the order top-left, top-right, bottom-right, bottom-left
    // of the selected pattern. EffectNone keeps the blending used last.
    void DrawTexturedQuad(const Quad& quad, const Colour4& colours, DrawEffect effect);

    // The same as UseImagePattern(image, q.pattern) and DrawTexturedQuad(q.quad, the
    // colour at every corner, effect) for each quad in turn, in one go.
    void DrawPatternQuads(const Image* image, std::span<const PatternQuad> quads, DrawEffect effect);

    const SpriteBatch& Batch() const { return batch_; }
    // The device takes the batch at the end of every frame; the blending in force
    // carries over to the next frame, like the device's render state.
    void ClearBatch() { batch_.Clear(); }
    DrawEffect CurrentEffect() const { return currentEffect_; }  // read by the tests only

private:
    // The last call when it draws the same, else a new one whose vertices start at
    // `firstVertex`.
    DrawCall& CallFor(PrimitiveKind kind, const Image* image, DrawEffect effect, std::size_t firstVertex);

    SpriteBatch batch_;
    const Image* patternImage_ = nullptr;
    TexRect patternRect_{};
    DrawEffect currentEffect_ = EffectBlend;
};

}  // namespace platform

#pragma once
// The canvas records what a frame draws into a sprite batch: vertices plus draw
// calls, consecutive primitives of one texture, kind and blend effect sharing a
// call. It needs no GPU; the device sends the batch to OpenGL at the end of the
// frame, and tests read the batch directly.
#include <cstdint>
#include <vector>

#include "platform/core/Types.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

class Image;

struct BatchVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Colour colour = 0;
};

enum class PrimitiveKind : std::uint8_t { Points, Quads };

struct DrawCall {
    PrimitiveKind kind = PrimitiveKind::Quads;
    const Image* image = nullptr;     // none: untextured (points, or a pattern outside the image)
    DrawEffect effect = EffectBlend;  // the blending in force, never EffectNone
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;    // 1 per point, 4 per quad
};

struct SpriteBatch {
    std::vector<BatchVertex> vertices;
    std::vector<DrawCall> calls;

    void Clear() {
        vertices.clear();
        calls.clear();
    }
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

    const SpriteBatch& Batch() const { return batch_; }
    // The device takes the batch at the end of every frame; the blending in force
    // carries over to the next frame, like the device's render state.
    void ClearBatch() { batch_.Clear(); }
    DrawEffect CurrentEffect() const { return currentEffect_; }

private:
    DrawCall& CallFor(PrimitiveKind kind, const Image* image, DrawEffect effect);

    SpriteBatch batch_;
    const Image* patternImage_ = nullptr;
    TexRect patternRect_{};
    DrawEffect currentEffect_ = EffectBlend;
};

}  // namespace platform

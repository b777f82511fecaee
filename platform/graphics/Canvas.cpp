/*
 * Records a frame's drawing into a sprite batch that the device sends off later. Each draw appends
 * its vertices at the end of the batch and asks CallFor for a call. The selected pattern and the
 * blending in force are kept between draws, so UseImagePattern or UseImageRegion must come before
 * the textured quads they are meant for.
 */
#include "platform/graphics/Canvas.hpp"

#include "platform/graphics/Image.hpp"

namespace platform {

namespace {

// The four vertices of a quad over the rectangle `t` of a texture, corners in order.
void PutQuad(BatchVertex* out, const Quad& quad, const TexRect& t, const Colour4& colours) {
    // Texture coordinates follow the corner order, so corner 0 takes (u0, v0) and corner 2 takes
    // (u1, v1).
    out[0] = BatchVertex{quad.corner[0].x, quad.corner[0].y, t.u0, t.v0, colours.corner[0]};
    out[1] = BatchVertex{quad.corner[1].x, quad.corner[1].y, t.u1, t.v0, colours.corner[1]};
    out[2] = BatchVertex{quad.corner[2].x, quad.corner[2].y, t.u1, t.v1, colours.corner[2]};
    out[3] = BatchVertex{quad.corner[3].x, quad.corner[3].y, t.u0, t.v1, colours.corner[3]};
}

}  // namespace

Canvas::Canvas() {
    batch_.vertices.reserve(1 << 16);
    batch_.calls.reserve(256);
}

// Merging works only because every draw appends at the end, so the last call's vertices always run
// right up to firstVertex.
DrawCall& Canvas::CallFor(PrimitiveKind kind, const Image* image, DrawEffect effect, std::size_t firstVertex) {
    if (!batch_.calls.empty()) {
        DrawCall& last = batch_.calls.back();
        if (last.kind == kind && last.image == image && last.effect == effect) return last;
    }
    DrawCall call;
    call.kind = kind;
    call.image = image;
    call.effect = effect;
    call.firstVertex = static_cast<std::uint32_t>(firstVertex);
    batch_.calls.push_back(call);
    return batch_.calls.back();
}

void Canvas::DrawPoint(Point2 point, Colour colour) {
    // Points always blend and leave alpha blending in force, so a later quad drawn with EffectNone
    // blends too.
    currentEffect_ = EffectBlend;
    DrawCall& call = CallFor(PrimitiveKind::Points, nullptr, EffectBlend, batch_.vertices.size());
    batch_.vertices.push_back(BatchVertex{point.x, point.y, 0.0f, 0.0f, colour});
    call.vertexCount += 1;
}

void Canvas::UseImagePattern(const Image* image, std::int32_t pattern) {
    if (image != nullptr && image->PatternRect(pattern, patternRect_)) {
        patternImage_ = image;
    } else {
        patternImage_ = nullptr;
        patternRect_ = TexRect{};
    }
}

void Canvas::UseImageRegion(const Image* image, float x, float y, float width, float height) {
    const IntSize size = image != nullptr ? image->Size() : IntSize{};
    if (size.width <= 0 || size.height <= 0 || !(width > 0.0f) || !(height > 0.0f)) {
        patternImage_ = nullptr;
        patternRect_ = TexRect{};
        return;
    }
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    patternImage_ = image;
    // Pixels become texture coordinates: in a 256 × 128 image, x 32, y 16, width and height 16
    // give u 0.125 to 0.1875 and v 0.125 to 0.25.
    patternRect_ = TexRect{x / w, y / h, (x + width) / w, (y + height) / h};
}

void Canvas::DrawTexturedQuad(const Quad& quad, const Colour4& colours, DrawEffect effect) {
    if (effect != EffectNone) currentEffect_ = effect;
    DrawCall& call = CallFor(PrimitiveKind::Quads, patternImage_, currentEffect_, batch_.vertices.size());
    const std::size_t first = batch_.vertices.size();
    batch_.vertices.resize(first + 4);
    PutQuad(batch_.vertices.data() + first, quad, patternRect_, colours);
    call.vertexCount += 4;
}

void Canvas::DrawPatternQuads(const Image* image, std::span<const PatternQuad> quads, DrawEffect effect) {
    if (quads.empty()) return;
    if (effect != EffectNone) currentEffect_ = effect;
    std::vector<BatchVertex>& vertices = batch_.vertices;
    const std::size_t base = vertices.size();
    // All vertices are made at once, so each call's first vertex comes from the write position
    // rather than from the vertex count.
    vertices.resize(base + 4 * quads.size());
    BatchVertex* out = vertices.data() + base;
    bool selected = false;
    std::int32_t selectedPattern = 0;
    DrawCall* call = nullptr;
    for (const PatternQuad& q : quads) {
        if (!selected || q.pattern != selectedPattern) {
            UseImagePattern(image, q.pattern);
            selected = true;
            selectedPattern = q.pattern;
            // A new pattern may select another image or none, so the call is looked up again;
            // CallFor still merges patterns of one image into one call.
            call = nullptr;
        }
        if (call == nullptr) {
            const auto firstVertex = static_cast<std::size_t>(out - vertices.data());
            call = &CallFor(PrimitiveKind::Quads, patternImage_, currentEffect_, firstVertex);
        }
        PutQuad(out, q.quad, patternRect_, Colour4::Uniform(q.colour));
        out += 4;
        call->vertexCount += 4;
    }
}

}  // namespace platform

/*
 * Selects one pattern of the image on the canvas, builds a quad of the image's visible size at (x,
 * y) with half that size as its pivot, scale 1 and the given angle, and draws it textured with the
 * colours and effect.
 */
#include "platform/graphics/RotatedImage.hpp"

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/ColourMath.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

void DrawRotatedImage(Canvas& canvas, const Image* image, std::int32_t pattern, double x, double y, double angle,
                      const Colour4& colours, DrawEffect effect) {
    if (image == nullptr) return;
    const IntSize visible = image->VisibleSize();
    const Point2 size{static_cast<float>(visible.width), static_cast<float>(visible.height)};
    canvas.UseImagePattern(image, pattern);
    const Quad quad = RotatedQuad(Point2{static_cast<float>(x), static_cast<float>(y)}, size,
                                  Point2{size.x / 2.0f, size.y / 2.0f}, 1.0f, static_cast<float>(angle));
    canvas.DrawTexturedQuad(quad, colours, effect);
}

}  // namespace platform

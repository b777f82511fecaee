#pragma once
// Draws one pattern of an image at its own size, centred on a point and turned
// about it (clockwise on the screen for a growing angle).
#include <cstdint>

#include "platform/core/Types.hpp"

namespace platform {

class Canvas;
class Image;

// x, y and angle are narrowed to float; nothing is drawn without an image.
void DrawRotatedImage(Canvas& canvas, const Image* image, std::int32_t pattern, double x, double y, double angle,
                      const Colour4& colours, DrawEffect effect);

}  // namespace platform

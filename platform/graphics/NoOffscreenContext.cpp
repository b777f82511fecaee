// The device without a window where the build has no offscreen OpenGL (Windows,
// the browser): there the device draws in its window only.
#include "platform/graphics/DeviceContext.hpp"

namespace platform {

bool Device::Gl::CreateOffscreenContext() { return Fail("offscreen rendering is not built on this system"); }

}  // namespace platform

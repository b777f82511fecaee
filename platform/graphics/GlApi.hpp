#pragma once
// The OpenGL the device draws with: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) from emscripten's headers in the browser.
// The device's shaders are written in the common part of GLSL 3.30 and GLSL ES
// 3.00; only their first lines differ.
#include "platform/core/Target.hpp"

#ifdef QV_GL_ES
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform {

#ifdef QV_GL_ES
// Full precision everywhere, so that a colour is computed as on the desktop.
inline constexpr const char* kGlslPreamble =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr const char* kGlslPreamble = "#version 330 core\n";
#endif

}  // namespace platform

#pragma once
// Compiling and linking the device's GLSL program. A stage or program that
// fails is deleted again, and the error names it and carries the driver's log.
// Needs a current OpenGL context.
#include "platform/graphics/GlApi.hpp"

#include <string>

namespace platform {

// One shader stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 on failure.
[[nodiscard]] GLuint CompileShader(GLenum stage, const char* source, std::string& error);

// A program of a vertex and a fragment stage; 0 on failure.
[[nodiscard]] GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace platform

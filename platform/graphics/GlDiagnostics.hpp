#pragma once
// Texts that tell why OpenGL did not do what the device asked, for its Error().
#include <string>

#include "platform/core/Target.hpp"
#include "platform/graphics/GlApi.hpp"

namespace platform {

// "GL_FRAMEBUFFER_UNSUPPORTED" for a status of glCheckFramebufferStatus.
std::string FramebufferStatusText(GLenum status);
// "GL_INVALID_ENUM" for an error of glGetError.
std::string GlErrorText(GLenum error);
// A code the texts have no name for, as "0x0506".
std::string HexCode(unsigned code);
// Whether an extension list (names between blanks, as EGL and OpenGL give them)
// names `word`.
bool ExtensionListHas(const char* list, const char* word);

#ifndef QV_GL_ES
// "3.0 Mesa 22.3.6 (llvmpipe ...)" of the current context; the browser's context
// is WebGL 2 or none, so only the desktop's errors tell it.
std::string ContextVersionText();
// Empty where the current context is desktop OpenGL 3.3 or later; else why it
// cannot serve, with what it is instead.
std::string MissingCore33();
#endif

}  // namespace platform

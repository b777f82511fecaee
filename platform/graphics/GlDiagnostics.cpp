/*
 * Turns OpenGL framebuffer statuses and error codes into their enum names, or a hex code when a
 * table lacks them. It also tests whether a blank-separated extension list holds a whole name and,
 * on the desktop, describes the current context and whether it meets OpenGL 3.3 core. Both name
 * lookups share one linear search over small constant tables. The context texts query glGetString
 * and libepoxy, so they need a current context.
 */
#include "platform/graphics/GlDiagnostics.hpp"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

struct NamedCode {
    GLenum code;
    const char* name;
};

constexpr NamedCode kFramebufferStatuses[] = {
    {GL_FRAMEBUFFER_UNDEFINED, "GL_FRAMEBUFFER_UNDEFINED"},
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
#ifndef QV_GL_ES
    // OpenGL ES has no draw and read buffers to miss.
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
#endif
    {GL_FRAMEBUFFER_UNSUPPORTED, "GL_FRAMEBUFFER_UNSUPPORTED"},
    {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
};

constexpr NamedCode kErrors[] = {
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
};

template <std::size_t N>
std::string NameIn(const NamedCode (&names)[N], GLenum code) {
    for (const NamedCode& named : names) {
        if (named.code == code) return named.name;
    }
    // A code in neither table comes back as hex, so 1234 gives "0x04D2".
    return HexCode(code);
}

}  // namespace

std::string FramebufferStatusText(GLenum status) { return NameIn(kFramebufferStatuses, status); }

std::string GlErrorText(GLenum error) { return NameIn(kErrors, error); }

std::string HexCode(unsigned code) {
    char text[16];
    // "%04X" pads to at least four digits; an unsigned of up to eight hex digits plus "0x" and the
    // terminator fits the 16 bytes.
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

bool ExtensionListHas(const char* list, const char* word) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(word);
    // A match that is only part of a longer name is skipped by resuming the search `length`
    // characters on. For example, in "GL_foo_bar GL_foo" the match of "GL_foo" at the start ends
    // at '_', so the search goes on and finds the second one.
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

#ifndef QV_GL_ES
std::string ContextVersionText() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string text = version != nullptr ? version : "unknown";
    // libepoxy may have given an ES context; the prefix makes that plain in the error text.
    if (!epoxy_is_desktop_gl()) text = "OpenGL ES " + text;
    if (renderer != nullptr) text += std::string(" (") + renderer + ")";
    return text;
}

std::string MissingCore33() {
    // libepoxy reports 3.3 as 33, so 4.6 (46) passes while 3.0 (30) or any ES context yields the
    // message.
    if (epoxy_is_desktop_gl() && epoxy_gl_version() >= 33) return {};
    return "OpenGL 3.3 core needed, found OpenGL " + ContextVersionText();
}
#endif

}  // namespace platform

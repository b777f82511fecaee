#include "platform/graphics/Device.hpp"

#include <SDL.h>

#include "platform/core/Target.hpp"
#include "platform/graphics/GlApi.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef QV_OFFSCREEN_EGL
#include <epoxy/egl.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/Mipmap.hpp"
#include "platform/graphics/Shader.hpp"
#include "platform/system/StartupTrace.hpp"
#include "platform/window/SharedMemoryFrame.hpp"
#include "platform/window/Window.hpp"

namespace platform {

namespace {

// Pixel space (y down, origin top-left) maps onto the back buffer so that row 0
// of the buffer's memory is the top row: read-back needs no flip, and the copy
// onto the window (whose row 0 is at the bottom) flips instead. A point is moved
// half a pixel so that whole coordinates hit the centre of their pixel. Points
// are one pixel: OpenGL ES takes their size from the shader only.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in uint colour;
uniform vec2 pixelToClip;
uniform float pixelOffset;
out vec2 fragTexCoord;
out vec4 fragColour;
void main() {
    vec2 p = (position + vec2(pixelOffset)) * pixelToClip - vec2(1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    gl_PointSize = 1.0;
    fragTexCoord = texCoord;
    fragColour = vec4(float((colour >> 16u) & 255u), float((colour >> 8u) & 255u),
                      float(colour & 255u), float(colour >> 24u)) / 255.0;
}
)";

constexpr const char* kFragmentShader = R"(
in vec2 fragTexCoord;
in vec4 fragColour;
uniform sampler2D image;
out vec4 result;
void main() {
    result = texture(image, fragTexCoord) * fragColour;
}
)";

struct BlendFactors {
    GLenum source;
    GLenum destination;
};

BlendFactors BlendFor(DrawEffect effect) {
    switch (effect) {
        case EffectShadow: return {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA};
        case EffectAdd:
        case EffectAddVariant: return {GL_SRC_ALPHA, GL_ONE};
        case EffectMultiply: return {GL_ZERO, GL_SRC_COLOR};
        case EffectNone:  // the canvas never records it; alpha blending is the safe reading
        case EffectBlend:
        default: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

#ifdef QV_OFFSCREEN_EGL
// Only the offscreen context reads extension lists.
bool HasWord(const char* list, const char* word) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}
#endif

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string FramebufferStatusText(GLenum status) {
    const char* name = nullptr;
    switch (status) {
        case GL_FRAMEBUFFER_UNDEFINED: name = "GL_FRAMEBUFFER_UNDEFINED"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: name = "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: name = "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"; break;
#ifndef QV_GL_ES
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: name = "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: name = "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"; break;
#endif
        case GL_FRAMEBUFFER_UNSUPPORTED: name = "GL_FRAMEBUFFER_UNSUPPORTED"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: name = "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"; break;
        default: break;
    }
    return name != nullptr ? std::string(name) : Hex(status);
}

std::string GlErrorText(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return Hex(error);
    }
}

#ifndef QV_GL_ES
// "3.0 Mesa 22.3.6 (llvmpipe ...)" of the current context; the browser's context
// is WebGL 2 or none, so only the desktop's errors tell it.
std::string ContextVersionText() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string text = version != nullptr ? version : "unknown";
    if (!epoxy_is_desktop_gl()) text = "OpenGL ES " + text;
    if (renderer != nullptr) text += std::string(" (") + renderer + ")";
    return text;
}
#endif

#ifdef QV_OFFSCREEN_EGL
// EGL displays are process-wide and eglTerminate ends every context on them, so
// offscreen devices share one display and the last one to go terminates it.
struct SharedEglDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};
SharedEglDisplay g_egl;

// The name of the last EGL error on this thread, such as "EGL_BAD_MATCH".
std::string EglErrorText() {
    const EGLint code = eglGetError();
    switch (code) {
        case EGL_SUCCESS: return "no EGL error";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: return Hex(static_cast<unsigned>(code));
    }
}

EGLDisplay AcquireEglDisplay(std::string& error) {
    if (g_egl.users == 0) {
        if (!epoxy_has_egl()) {
            error = "no EGL library for offscreen rendering";
            return EGL_NO_DISPLAY;
        }
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay display = EGL_NO_DISPLAY;
        std::string tried;
        // Surfaceless first: it needs no display server at all.
        if (HasWord(client, "EGL_MESA_platform_surfaceless") && HasWord(client, "EGL_EXT_platform_base")) {
            display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
                tried = "surfaceless EGL display: " + EglErrorText() + "; ";
                display = EGL_NO_DISPLAY;
            }
        }
        if (display == EGL_NO_DISPLAY) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
                tried += "default EGL display: " + EglErrorText();
                display = EGL_NO_DISPLAY;
            } else if (display == EGL_NO_DISPLAY) {
                tried += "no default EGL display";
            }
        }
        if (display == EGL_NO_DISPLAY) {
            error = "no EGL display could be initialised (" + tried + ")";
            return EGL_NO_DISPLAY;
        }
        g_egl.display = display;
    }
    ++g_egl.users;
    return g_egl.display;
}

void ReleaseEglDisplay() {
    if (g_egl.users <= 0) return;
    if (--g_egl.users == 0) {
        eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(g_egl.display);
        g_egl.display = EGL_NO_DISPLAY;
    }
}
#endif

#ifdef __EMSCRIPTEN__
// The page's device, whose back buffer the page may read (its test compares
// frames with the reference images), and the last copy read.
const Device* g_pageDevice = nullptr;
std::vector<std::uint8_t> g_pageFrame;
#endif

}  // namespace

// Everything the device holds on the GPU, with the context it lives in.
struct Device::Gl {
    Gl() = default;
    ~Gl() { Release(); }
    Gl(const Gl&) = delete;
    Gl& operator=(const Gl&) = delete;

    // Each false leaves the reason in `error`.
    [[nodiscard]] bool CreateWindowContext(Window& window, bool verticalSync);
    [[nodiscard]] bool CreateOffscreenContext();
    [[nodiscard]] bool CreateResources(IntSize size);
    [[nodiscard]] bool MakeCurrent();
    void Release();
    [[nodiscard]] bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    GLuint TextureFor(const Image& image);
    // Points the vertex attributes at the buffer from vertex `firstVertex` on.
    void PointAttributesAt(std::size_t firstVertex);
    void Submit(const SpriteBatch& batch);
    void Present();
    // Keeps the shared-memory frame and its framebuffer at the drawable's size;
    // false when there is none, and the frame goes through the drawable.
    bool KeepWindowFrame(IntSize drawable);

    // Which Gl's context is current on this (the only rendering) thread.
    static inline Gl* current = nullptr;

    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext sdlContext = nullptr;
#ifdef QV_OFFSCREEN_EGL
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    EGLSurface eglSurface = EGL_NO_SURFACE;
#endif
    bool hasContext = false;
    bool ready = false;
    std::uint64_t framesRendered = 0;
    std::string error;

    IntSize size{1, 1};
    GLuint framebuffer = 0;
    GLuint colourTexture = 0;
    GLuint program = 0;
    GLint pixelToClip = -1;
    GLint pixelOffset = -1;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    std::size_t vertexBufferBytes = 0;
    std::size_t attributesAt = 0;  // the vertex the attributes start at
    GLuint indexBuffer = 0;
    std::size_t indexedQuads = 0;
    GLuint whiteTexture = 0;
    // Target of scaled read-backs, made on first use and remade when the size changes.
    GLuint scaledFramebuffer = 0;
    GLuint scaledRenderbuffer = 0;
    IntSize scaledSize{0, 0};
    // Where the window's frames go through shared memory (X11's EGL): the frame
    // scaled to the window is drawn here, read and put on the window.
    bool framesThroughSharedMemory = false;
    std::unique_ptr<SharedMemoryFrame> windowFrame;
    GLuint windowFramebuffer = 0;
    GLuint windowRenderbuffer = 0;
    std::unordered_map<std::uint64_t, GLuint> textures;  // by Image::Serial()
};

bool Device::Gl::CreateWindowContext(Window& window, bool verticalSync) {
    sdlWindow = window.Handle();
    if (sdlWindow == nullptr) return Fail("the window does not exist");
#ifdef QV_GL_ES
    // The browser gives WebGL 2 (OpenGL ES 3.0) or nothing; it paces the frames
    // itself, so there is no swap interval to ask for.
    static_cast<void>(verticalSync);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdlContext = SDL_GL_CreateContext(sdlWindow);
    if (sdlContext == nullptr)
        return Fail(std::string("WebGL 2 needed, the browser offers none (") + SDL_GetError() + ")");
    hasContext = true;
    if (!MakeCurrent()) return Fail(std::string("the page's WebGL context cannot be made current: ") + SDL_GetError());
    return true;
#else
    // SDL reads these when it makes the context, not when it made the window.
    const auto askForCore = [](bool core) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, core ? 3 : 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, core ? 3 : 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, core ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
    };
    askForCore(true);
    sdlContext = SDL_GL_CreateContext(sdlWindow);
    if (sdlContext == nullptr) {
        const std::string refusal = SDL_GetError();
        // A context of the driver's own choosing tells which version it does offer.
        askForCore(false);
        std::string offered = "no OpenGL context at all";
        if (SDL_GLContext probe = SDL_GL_CreateContext(sdlWindow)) {
            if (SDL_GL_MakeCurrent(sdlWindow, probe) == 0) offered = "OpenGL " + ContextVersionText();
            SDL_GL_MakeCurrent(sdlWindow, nullptr);
            SDL_GL_DeleteContext(probe);
            current = nullptr;
        }
        askForCore(true);
        return Fail("OpenGL 3.3 core needed, the window offers " + offered + " (" + refusal + ")");
    }
    hasContext = true;
    if (!MakeCurrent())
        return Fail(std::string("the window's OpenGL context cannot be made current: ") + SDL_GetError());
    // Without vertical sync frames go out as fast as they are drawn; a driver that
    // refuses the interval keeps its own, which changes only the pace.
    SDL_GL_SetSwapInterval(verticalSync ? 1 : 0);
    framesThroughSharedMemory = window.GlThroughX11Egl();
    return true;
#endif
}

bool Device::Gl::CreateOffscreenContext() {
#ifdef QV_OFFSCREEN_EGL
    std::string displayError;
    eglDisplay = AcquireEglDisplay(displayError);
    if (eglDisplay == EGL_NO_DISPLAY) return Fail(displayError);
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return Fail("EGL offers no desktop OpenGL: " + EglErrorText());

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(eglDisplay, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1) {
        config = nullptr;
    }
    const char* extensions = eglQueryString(eglDisplay, EGL_EXTENSIONS);
    const bool surfaceless = HasWord(extensions, "EGL_KHR_surfaceless_context");
    if (config == nullptr && !(surfaceless && HasWord(extensions, "EGL_KHR_no_config_context"))) {
        return Fail("EGL has no 8-bit RGBA configuration for OpenGL and no config-less contexts");
    }
    // The back buffer is a framebuffer object, so the context needs a surface
    // only where EGL cannot do without one.
    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        eglSurface = eglCreatePbufferSurface(eglDisplay, config, pbufferAttributes);
        if (eglSurface == EGL_NO_SURFACE) return Fail("EGL gives no pbuffer surface: " + EglErrorText());
    }
    const EGLConfig contextConfig = config != nullptr ? config : EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    eglContext = eglCreateContext(eglDisplay, contextConfig, EGL_NO_CONTEXT, contextAttributes);
    if (eglContext == EGL_NO_CONTEXT) {
        const std::string refusal = EglErrorText();
        // A context of the driver's own choosing tells which version it does offer.
        std::string offered = "no OpenGL context at all";
        const EGLint defaultAttributes[] = {EGL_NONE};
        const EGLContext probe = eglCreateContext(eglDisplay, contextConfig, EGL_NO_CONTEXT, defaultAttributes);
        if (probe != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(eglDisplay, eglSurface, eglSurface, probe) == EGL_TRUE) {
                offered = "OpenGL " + ContextVersionText();
            }
            eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(eglDisplay, probe);
            current = nullptr;
        }
        return Fail("OpenGL 3.3 core needed, EGL offers " + offered + " (" + refusal + ")");
    }
    hasContext = true;
    if (!MakeCurrent()) return Fail("the offscreen OpenGL context cannot be made current: " + EglErrorText());
    return true;
#else
    return Fail("offscreen rendering is not built on this system");
#endif
}

bool Device::Gl::MakeCurrent() {
    if (!hasContext) return false;
    if (current == this) return true;
    bool ok = false;
    if (sdlContext != nullptr) {
        ok = SDL_GL_MakeCurrent(sdlWindow, sdlContext) == 0;
    }
#ifdef QV_OFFSCREEN_EGL
    else if (eglContext != EGL_NO_CONTEXT) {
        ok = eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext) == EGL_TRUE;
    }
#endif
    current = ok ? this : nullptr;
    return ok;
}

bool Device::Gl::CreateResources(IntSize backBufferSize) {
    if (!MakeCurrent()) return Fail("the OpenGL context cannot be made current");
#ifndef QV_GL_ES
    // OpenGL ES 3.0 is all the browser's context can be; it was asked for when made.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        return Fail("OpenGL 3.3 core needed, found OpenGL " + ContextVersionText());
    }
#endif
    size = backBufferSize;

    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Presenting samples it: the edges must not blend with the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
        return Fail("the back buffer of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                    " is not complete: " + FramebufferStatusText(status));
    }

    TraceStartup("back buffer");
    program = LinkProgram((std::string(kGlslPreamble) + kVertexShader).c_str(),
                          (std::string(kGlslPreamble) + kFragmentShader).c_str(), error);
    TraceStartup("shader program");
    if (program == 0) return false;
    glUseProgram(program);
    pixelToClip = glGetUniformLocation(program, "pixelToClip");
    pixelOffset = glGetUniformLocation(program, "pixelOffset");
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glUniform2f(pixelToClip, 2.0f / static_cast<float>(size.width), 2.0f / static_cast<float>(size.height));
    glUniform1f(pixelOffset, 0.0f);

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    PointAttributesAt(0);

    // Untextured primitives sample this, so one shader serves both kinds.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
#ifndef QV_GL_ES
    // OpenGL ES has neither switch: it never converts to sRGB, and points take their size from the shader.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glPointSize(1.0f);
#endif
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (const GLenum failure = glGetError(); failure != GL_NO_ERROR) {
        return Fail("OpenGL error " + GlErrorText(failure) + " while setting up the back buffer and buffers");
    }
    return true;
}

void Device::Gl::PointAttributesAt(std::size_t firstVertex) {
    static_assert(sizeof(BatchVertex) == 20, "the vertex layout below assumes packed floats and a 32-bit colour");
    const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    const std::size_t base = firstVertex * sizeof(BatchVertex);
    const auto at = [base](std::size_t member) { return reinterpret_cast<const void*>(base + member); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, u)));
    glVertexAttribIPointer(2, 1, GL_UNSIGNED_INT, stride, at(offsetof(BatchVertex, colour)));
    attributesAt = firstVertex;
}

void Device::Gl::Release() {
    if (hasContext && MakeCurrent()) {
        for (const auto& entry : textures) {
            if (entry.second != whiteTexture) glDeleteTextures(1, &entry.second);
        }
        if (whiteTexture != 0) glDeleteTextures(1, &whiteTexture);
        if (scaledFramebuffer != 0) glDeleteFramebuffers(1, &scaledFramebuffer);
        if (scaledRenderbuffer != 0) glDeleteRenderbuffers(1, &scaledRenderbuffer);
        if (windowFramebuffer != 0) glDeleteFramebuffers(1, &windowFramebuffer);
        if (windowRenderbuffer != 0) glDeleteRenderbuffers(1, &windowRenderbuffer);
        if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
        if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
        if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
        if (program != 0) glDeleteProgram(program);
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (colourTexture != 0) glDeleteTextures(1, &colourTexture);
    }
    textures.clear();
    whiteTexture = indexBuffer = vertexBuffer = vertexArray = program = framebuffer = colourTexture = 0;
    scaledFramebuffer = scaledRenderbuffer = windowFramebuffer = windowRenderbuffer = 0;
    scaledSize = IntSize{0, 0};
    windowFrame.reset();
    if (current == this) current = nullptr;
    if (sdlContext != nullptr) {
        SDL_GL_MakeCurrent(sdlWindow, nullptr);
        SDL_GL_DeleteContext(sdlContext);
        sdlContext = nullptr;
    }
#ifdef QV_OFFSCREEN_EGL
    if (eglDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (eglSurface != EGL_NO_SURFACE) eglDestroySurface(eglDisplay, eglSurface);
        if (eglContext != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay, eglContext);
        eglSurface = EGL_NO_SURFACE;
        eglContext = EGL_NO_CONTEXT;
        eglDisplay = EGL_NO_DISPLAY;
        ReleaseEglDisplay();
    }
#endif
    hasContext = false;
    ready = false;
}

GLuint Device::Gl::TextureFor(const Image& image) {
    const auto found = textures.find(image.Serial());
    if (found != textures.end()) return found->second;

    const IntSize imageSize = image.Size();
    const std::size_t expected = static_cast<std::size_t>(std::max(imageSize.width, 0)) *
                                 static_cast<std::size_t>(std::max(imageSize.height, 0)) * 4;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Pixels that do not match the size (or a size the GPU cannot hold) would be
    // read past their end; such an image draws as if untextured.
    if (expected == 0 || image.Pixels().size() != expected || imageSize.width > largest || imageSize.height > largest) {
        textures.emplace(image.Serial(), whiteTexture);
        return whiteTexture;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, imageSize.width, imageSize.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (image.Mipmap()) {
        // Every level down to 1 × 1, filtered on the CPU (see Mipmap.hpp).
        std::vector<std::uint8_t> level;
        IntSize levelSize = imageSize;
        for (GLint n = 1; levelSize.width > 1 || levelSize.height > 1; ++n) {
            IntSize smaller;
            level = HalveImage(n == 1 ? std::span<const std::uint8_t>(image.Pixels()) : level, levelSize, smaller);
            levelSize = smaller;
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, levelSize.width, levelSize.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    textures.emplace(image.Serial(), texture);
    return texture;
}

void Device::Gl::Submit(const SpriteBatch& batch) {
    if (batch.calls.empty() || batch.vertices.empty()) return;
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);

    // Orphan the buffer each frame so the driver need not wait for the last one.
    const std::size_t bytes = batch.vertices.size() * sizeof(BatchVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    if (bytes > vertexBufferBytes) vertexBufferBytes = std::max(bytes, vertexBufferBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch.vertices.data());

    // Every quad call uses the same pattern of indices from its base vertex on.
    std::size_t mostQuads = 0;
    for (const DrawCall& call : batch.calls) {
        if (call.kind == PrimitiveKind::Quads) mostQuads = std::max<std::size_t>(mostQuads, call.vertexCount / 4);
    }
    if (mostQuads > indexedQuads) {
        const std::size_t quads = std::max(mostQuads, indexedQuads * 2);
        std::vector<std::uint32_t> indices(quads * 6);
        for (std::size_t q = 0; q < quads; ++q) {
            const auto first = static_cast<std::uint32_t>(q * 4);
            const std::uint32_t corners[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            std::copy(std::begin(corners), std::end(corners), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        indexedQuads = quads;
    }

    float offset = -1.0f;
    for (const DrawCall& call : batch.calls) {
        if (call.vertexCount == 0 ||
            static_cast<std::size_t>(call.firstVertex) + call.vertexCount > batch.vertices.size()) {
            continue;
        }
        const BlendFactors blend = BlendFor(call.effect);
        glBlendFunc(blend.source, blend.destination);
        glBindTexture(GL_TEXTURE_2D, call.image != nullptr ? TextureFor(*call.image) : whiteTexture);
        const float wanted = call.kind == PrimitiveKind::Points ? 0.5f : 0.0f;
        if (wanted != offset) {
            glUniform1f(pixelOffset, wanted);
            offset = wanted;
        }
        if (call.kind == PrimitiveKind::Points) {
            if (attributesAt != 0) PointAttributesAt(0);
            glDrawArrays(GL_POINTS, static_cast<GLint>(call.firstVertex), static_cast<GLsizei>(call.vertexCount));
        } else {
            const std::size_t quads = call.vertexCount / 4;
            if (quads == 0) continue;
#ifdef QV_GL_ES
            // OpenGL ES 3.0 has no base vertex: the attributes start at the call's first vertex instead.
            if (attributesAt != call.firstVertex) PointAttributesAt(call.firstVertex);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
#else
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr,
                                     static_cast<GLint>(call.firstVertex));
#endif
        }
    }
}

bool Device::Gl::KeepWindowFrame(IntSize drawable) {
#ifdef QV_GL_ES
    static_cast<void>(drawable);
    return false;
#else
    if (!framesThroughSharedMemory) return false;
    if (windowFrame != nullptr && windowFrame->Size() == drawable) return true;
    windowFrame = SharedMemoryFrame::For(sdlWindow, drawable);
    // A server that shares no memory, or a window with other pixels: from now on
    // the frames go through the drawable.
    if (windowFrame == nullptr) {
        framesThroughSharedMemory = false;
        return false;
    }
    if (windowFramebuffer == 0) glGenFramebuffers(1, &windowFramebuffer);
    if (windowRenderbuffer == 0) glGenRenderbuffers(1, &windowRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, windowRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, drawable.width, drawable.height);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowRenderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        windowFrame.reset();
        framesThroughSharedMemory = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return framesThroughSharedMemory;
#endif
}

void Device::Gl::Present() {
    if (sdlWindow == nullptr) return;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &drawableWidth, &drawableHeight);
    if (drawableWidth < 1 || drawableHeight < 1) {
        SDL_GL_SwapWindow(sdlWindow);
        return;
    }
    const bool shared = KeepWindowFrame(IntSize{drawableWidth, drawableHeight});
    // The back buffer goes onto the window as one quad drawn with the frame's own
    // program, filtered linearly: a framebuffer blit would bring shaders of its own,
    // which a software driver compiles on the first frame. The drawable's row 0 is
    // its bottom row, the back buffer's its top row, so v runs the other way there;
    // the shared frame is read out top row first, as the back buffer keeps it.
    const auto width = static_cast<float>(drawableWidth);
    const auto height = static_cast<float>(drawableHeight);
    const float top = shared ? 0.0f : 1.0f;
    const float bottom = 1.0f - top;
    constexpr Colour kOpaqueWhite = 0xFFFFFFFF;
    const BatchVertex corners[4] = {{0.0f, 0.0f, 0.0f, top, kOpaqueWhite},
                                    {width, 0.0f, 1.0f, top, kOpaqueWhite},
                                    {width, height, 1.0f, bottom, kOpaqueWhite},
                                    {0.0f, height, 0.0f, bottom, kOpaqueWhite}};
    glBindFramebuffer(GL_FRAMEBUFFER, shared ? windowFramebuffer : 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    if (attributesAt != 0) PointAttributesAt(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    glUniform2f(pixelToClip, 2.0f / width, 2.0f / height);
    glUniform1f(pixelOffset, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The next frame's Submit sizes the buffer again before it fills it.
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
#ifndef QV_GL_ES
    if (shared)
        glReadPixels(0, 0, drawableWidth, drawableHeight, GL_BGRA, GL_UNSIGNED_BYTE, windowFrame->PixelsToWrite());
#endif
    glEnable(GL_BLEND);
    glUniform2f(pixelToClip, 2.0f / static_cast<float>(size.width), 2.0f / static_cast<float>(size.height));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (shared) {
        windowFrame->Put();
    } else {
        SDL_GL_SwapWindow(sdlWindow);
    }
}

Device::Device() = default;

Device::~Device() { Finalize(); }

void Device::SetSize(std::int32_t width, std::int32_t height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
}

void Device::SubscribeCreate(CreateHandler handler, int priority) {
    createHandlers_.emplace_back(priority, std::move(handler));
}

bool Device::Initialize() {
    Finalize();
    error_.clear();
    auto gl = std::make_unique<Gl>();
    const bool made = window_ != nullptr ? gl->CreateWindowContext(*window_, verticalSync_)
                                         : gl->CreateOffscreenContext();
    TraceStartup("OpenGL context");
    if (!made || !gl->CreateResources(IntSize{width_, height_})) {
        error_ = gl->error;
        return false;  // gl's destructor releases the rest
    }
    gl_ = std::move(gl);

    // Lower priorities first; equal priorities in the order they subscribed.
    auto handlers = createHandlers_;
    std::stable_sort(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool success = false;
    for (const auto& entry : handlers) {
        if (entry.second) entry.second(success);
    }
    if (!success) {
        Finalize();
        error_ = handlers.empty() ? "nothing answered the device's creation event"
                                  : "the device's creation event reported failure";
        return false;
    }
    gl_->ready = true;
#ifdef __EMSCRIPTEN__
    g_pageDevice = this;
#endif
    return true;
}

bool Device::Ready() const { return gl_ != nullptr && gl_->ready; }

void Device::Finalize() {
#ifdef __EMSCRIPTEN__
    if (g_pageDevice == this) g_pageDevice = nullptr;
#endif
    gl_.reset();
}

void Device::Render(Colour clearColour, const std::function<void()>& draw, Canvas& canvas) {
    if (!Ready() || !gl_->MakeCurrent()) {
        SDL_Delay(5);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer);
    glViewport(0, 0, gl_->size.width, gl_->size.height);
    glClearColor(static_cast<float>(RedOf(clearColour)) / 255.0f, static_cast<float>(GreenOf(clearColour)) / 255.0f,
                 static_cast<float>(BlueOf(clearColour)) / 255.0f, static_cast<float>(AlphaOf(clearColour)) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (draw) draw();
    // The first frame is where the driver prepares its code for each drawing state.
    const bool first = gl_->framesRendered++ == 0;
    if (first) TraceStartup("first frame recorded");
    gl_->Submit(canvas.Batch());
    if (first) TraceStartup("first frame sent to the driver");
    canvas.ClearBatch();
    gl_->Present();
}

std::vector<std::uint8_t> Device::ReadBackBuffer() const {
    std::vector<std::uint8_t> pixels;
    if (!Ready() || !gl_->MakeCurrent()) return pixels;
    const IntSize size = gl_->size;
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->framebuffer);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<std::uint8_t> Device::ReadBackBufferScaled(IntSize target) {
    std::vector<std::uint8_t> pixels;
    if (target.width < 1 || target.height < 1 || !Ready() || !gl_->MakeCurrent()) return pixels;
    Gl& gl = *gl_;
    if (gl.scaledFramebuffer == 0 || gl.scaledSize != target) {
        if (gl.scaledFramebuffer == 0) glGenFramebuffers(1, &gl.scaledFramebuffer);
        if (gl.scaledRenderbuffer == 0) glGenRenderbuffers(1, &gl.scaledRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.scaledRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, target.width, target.height);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.scaledFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.scaledRenderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            gl.scaledSize = IntSize{0, 0};
            return pixels;
        }
        gl.scaledSize = target;
    }
    // Both buffers keep their top row in row 0, so the copy needs no flip.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.scaledFramebuffer);
    glBlitFramebuffer(0, 0, gl.size.width, gl.size.height, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    pixels.resize(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaledFramebuffer);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    return pixels;
}

void Device::Finish() {
    if (Ready() && gl_->MakeCurrent()) glFinish();
}

std::string Device::RendererName() const {
    if (!Ready() || !gl_->MakeCurrent()) return {};
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr ? name : "";
}

}  // namespace platform

#ifdef __EMSCRIPTEN__
// For the page's script: the back buffer of the page's device as RGBA rows, top
// to bottom, valid until the next call; null without a ready device.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* qv_read_back_buffer() {
    platform::g_pageFrame = platform::g_pageDevice != nullptr ? platform::g_pageDevice->ReadBackBuffer()
                                                              : std::vector<std::uint8_t>{};
    return platform::g_pageFrame.empty() ? nullptr : platform::g_pageFrame.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int qv_back_buffer_width() {
    return platform::g_pageDevice != nullptr ? platform::g_pageDevice->Width() : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int qv_back_buffer_height() {
    return platform::g_pageDevice != nullptr ? platform::g_pageDevice->Height() : 0;
}
#endif

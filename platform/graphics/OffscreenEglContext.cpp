// The device without a window: an OpenGL 3.3 core context through EGL, which
// needs no display server. Tests and the recorder render this way.
#include <epoxy/egl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/graphics/DeviceContext.hpp"
#include "platform/graphics/GlDiagnostics.hpp"

namespace platform {

namespace {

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
        default: return HexCode(static_cast<unsigned>(code));
    }
}

// EGL displays are process-wide and eglTerminate ends every context on them, so
// offscreen devices share one display and the last one to go terminates it.
struct SharedEglDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};
SharedEglDisplay g_egl;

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
        if (ExtensionListHas(client, "EGL_MESA_platform_surfaceless") &&
            ExtensionListHas(client, "EGL_EXT_platform_base")) {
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

// A context on the shared display, with a pbuffer surface where EGL needs one;
// it holds its use of the display from the start, so that a context that could
// not be made gives the display back too.
class EglContext final : public GlContext {
public:
    explicit EglContext(EGLDisplay display) : display_(display) {}
    ~EglContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        ReleaseEglDisplay();
    }
    [[nodiscard]] bool MakeCurrent() override {
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }

    // Each false leaves the reason in `error`.
    [[nodiscard]] bool Create(std::string& error);
    // Whether Create, refused, asked for a context of the driver's own choosing
    // to tell what it offers; that leaves no context current.
    bool Probed() const { return probed_; }

private:
    EGLDisplay display_;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool probed_ = false;
};

bool EglContext::Create(std::string& error) {
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        error = "EGL offers no desktop OpenGL: " + EglErrorText();
        return false;
    }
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
    if (eglChooseConfig(display_, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1) {
        config = nullptr;
    }
    const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
    const bool surfaceless = ExtensionListHas(extensions, "EGL_KHR_surfaceless_context");
    if (config == nullptr && !(surfaceless && ExtensionListHas(extensions, "EGL_KHR_no_config_context"))) {
        error = "EGL has no 8-bit RGBA configuration for OpenGL and no config-less contexts";
        return false;
    }
    // The back buffer is a framebuffer object, so the context needs a surface
    // only where EGL cannot do without one.
    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, pbufferAttributes);
        if (surface_ == EGL_NO_SURFACE) {
            error = "EGL gives no pbuffer surface: " + EglErrorText();
            return false;
        }
    }
    const EGLConfig contextConfig = config != nullptr ? config : EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, contextConfig, EGL_NO_CONTEXT, contextAttributes);
    if (context_ != EGL_NO_CONTEXT) return true;

    const std::string refusal = EglErrorText();
    // A context of the driver's own choosing tells which version it does offer.
    std::string offered = "no OpenGL context at all";
    const EGLint defaultAttributes[] = {EGL_NONE};
    const EGLContext probe = eglCreateContext(display_, contextConfig, EGL_NO_CONTEXT, defaultAttributes);
    if (probe != EGL_NO_CONTEXT) {
        if (eglMakeCurrent(display_, surface_, surface_, probe) == EGL_TRUE) {
            offered = "OpenGL " + ContextVersionText();
        }
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, probe);
        probed_ = true;
    }
    error = "OpenGL 3.3 core needed, EGL offers " + offered + " (" + refusal + ")";
    return false;
}

}  // namespace

bool Device::Gl::CreateOffscreenContext() {
    std::string displayError;
    const EGLDisplay display = AcquireEglDisplay(displayError);
    if (display == EGL_NO_DISPLAY) return Fail(displayError);
    auto made = std::make_unique<EglContext>(display);
    if (!made->Create(error)) {
        if (made->Probed()) current = nullptr;
        return false;
    }
    context = std::move(made);
    if (!MakeCurrent()) return Fail("the offscreen OpenGL context cannot be made current: " + EglErrorText());
    if (std::string missing = MissingCore33(); !missing.empty()) return Fail(std::move(missing));
    return true;
}

}  // namespace platform

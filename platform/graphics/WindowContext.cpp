// The desktop's window context (OpenGL 3.3 core through SDL), and putting the
// frames on the window: through the driver's swap, or through memory shared with
// the X server where FramePath.hpp's rule chooses it.
#include <SDL.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/core/Target.hpp"
#include "platform/graphics/DeviceContext.hpp"
#include "platform/graphics/GlDiagnostics.hpp"
#include "platform/system/StartupTrace.hpp"
#include "platform/window/FramePath.hpp"
#include "platform/window/Window.hpp"

#ifdef QV_EGL_DRIVER_NAME
#include <epoxy/egl.h>
#endif

namespace platform {

namespace {

// The name of the driver behind the current EGL context ("swrast", "iris",
// "radeonsi"), where EGL tells it; empty elsewhere.
std::string CurrentEglDriver() {
#ifdef QV_EGL_DRIVER_NAME
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY ||
        !ExtensionListHas(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
        return {};
    }
    const char* name = eglGetDisplayDriverName(display);
    return name != nullptr ? name : "";
#else
    return {};
#endif
}

std::string GlString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

}  // namespace

bool Device::Gl::CreateWindowContext(Window& window, bool verticalSync) {
    if (!window.GlThroughX11Egl()) return MakeWindowContext(window, verticalSync);
    if (MakeWindowContext(window, verticalSync)) return true;
    // The window's visual belongs to EGL: GLX needs a window of its own.
    const std::string throughEgl = error;
    context.reset();
    if (current == this) current = nullptr;
    if (!window.RemakeThroughGlx()) {
        return Fail("through EGL: " + throughEgl + "; through GLX: " +
                    (window.Error().empty() ? "not tried, the environment asks for EGL" : window.Error()));
    }
    TraceStartup("window made again through GLX");
    if (MakeWindowContext(window, verticalSync)) return true;
    return Fail("through EGL: " + throughEgl + "; through GLX: " + error);
}

bool Device::Gl::MakeWindowContext(Window& window, bool verticalSync) {
    sdlWindow = window.Handle();
    if (sdlWindow == nullptr) return Fail("the window does not exist");
    // SDL reads these when it makes the context, not when it made the window.
    const auto askForCore = [](bool core) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, core ? 3 : 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, core ? 3 : 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, core ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
    };
    askForCore(true);
    SDL_GLContext made = SDL_GL_CreateContext(sdlWindow);
    if (made == nullptr) {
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
    context = std::make_unique<WindowGlContext>(sdlWindow, made);
    if (!MakeCurrent())
        return Fail(std::string("the window's OpenGL context cannot be made current: ") + SDL_GetError());
    if (std::string missing = MissingCore33(); !missing.empty()) return Fail(std::move(missing));
    // Without vertical sync frames go out as fast as they are drawn; a driver that
    // refuses the interval keeps its own, which changes only the pace. The
    // driver's swap honours it; the shared-memory path has no pace but drawing.
    SDL_GL_SetSwapInterval(verticalSync ? 1 : 0);
    ChooseWindowFramePath(window);
    return true;
}

void Device::Gl::ChooseWindowFramePath(const Window& window) {
    FramePathFacts facts;
    facts.renderer = GlString(GL_RENDERER);
    facts.vendor = GlString(GL_VENDOR);
    facts.x11Egl = window.GlThroughX11Egl();
    if (facts.x11Egl) {
        facts.eglDriver = CurrentEglDriver();
        facts.localConnection = SharedMemoryFrame::ConnectionIsLocal(sdlWindow);
        facts.sharedMemoryServer = SharedMemoryFrame::ServerSharesMemory(sdlWindow);
    }
    const FramePathChoice choice = ChooseFramePath(facts);
    framesThroughSharedMemory = choice.path == FramePath::SharedMemory;
    TraceStartup("frames through " + choice.reason);
}

bool Device::Gl::KeepWindowFrame(IntSize drawable) {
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
}

void Device::Gl::PutOnWindow(IntSize drawable) {
    const bool shared = KeepWindowFrame(drawable);
    // The shared frame is read out top row first, as the back buffer keeps it.
    DrawScaledBackBuffer(shared ? windowFramebuffer : 0, drawable, shared);
    if (shared)
        glReadPixels(0, 0, drawable.width, drawable.height, GL_BGRA, GL_UNSIGNED_BYTE, windowFrame->PixelsToWrite());
    RestoreFrameState();
    if (shared) {
        windowFrame->Put();
    } else {
        SDL_GL_SwapWindow(sdlWindow);
    }
}

}  // namespace platform

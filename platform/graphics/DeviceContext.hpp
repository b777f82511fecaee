#pragma once
// What the device's sources share, private to them: everything the device holds
// on the GPU (Device::Gl) and the OpenGL context it lives in. Device.cpp makes
// and uses the GPU objects; the context, and putting frames on the window, come
// from the sources the build picks for the system:
//   WindowContext.cpp        a desktop window (OpenGL 3.3 core)
//   WebContext.cpp           the page's canvas (WebGL 2), and what the page's script calls
//   OffscreenEglContext.cpp  no window: an offscreen context through EGL
//   NoOffscreenContext.cpp   no window where the build has no offscreen OpenGL
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/GlApi.hpp"
#include "platform/window/SharedMemoryFrame.hpp"

namespace platform {

// An OpenGL context the device draws in; it ends with the object.
class GlContext {
public:
    GlContext() = default;
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    [[nodiscard]] virtual bool MakeCurrent() = 0;
};

// The context SDL made on a window's drawable.
class WindowGlContext : public GlContext {
public:
    WindowGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowGlContext() override {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    [[nodiscard]] bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// Everything the device holds on the GPU, with the context it lives in.
struct Device::Gl {
    explicit Gl(const Device& owner) : device(owner) {}
    ~Gl() { Release(); }
    Gl(const Gl&) = delete;
    Gl& operator=(const Gl&) = delete;

    // Each false leaves the reason in `error`. The contexts come from the
    // system's sources (see above).
    // On the window; where its OpenGL goes through EGL and EGL cannot give the
    // context, the window is made again through GLX and tried once more.
    [[nodiscard]] bool CreateWindowContext(Window& window, bool verticalSync);
    [[nodiscard]] bool MakeWindowContext(Window& window, bool verticalSync);
    // Decides how frames reach the window (FramePath.hpp) and traces why.
    void ChooseWindowFramePath(const Window& window);
    [[nodiscard]] bool CreateOffscreenContext();
    [[nodiscard]] bool CreateResources(IntSize size);
    [[nodiscard]] bool MakeCurrent();
    void Release();
    [[nodiscard]] bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // The steps of CreateResources, in their order.
    [[nodiscard]] bool CreateBackBuffer();
    [[nodiscard]] bool CreateProgram();
    void CreateVertexBuffers();
    void CreateWhiteTexture();
    void SetFixedState();
    // The part of the fixed state only desktop OpenGL has.
    void SetDesktopOnlyState();

    GLuint TextureFor(const Image& image);
    // Points the vertex attributes at the buffer from vertex `firstVertex` on.
    void PointAttributesAt(std::size_t firstVertex);
    void Submit(const SpriteBatch& batch);
    // `quads` quads of the bound index pattern, from vertex `firstVertex` on.
    void DrawQuads(std::size_t firstVertex, std::size_t quads);

    // Shows the back buffer over the whole window; nothing without a window.
    void Present();
    // Puts the back buffer, scaled to the window's `drawable`, on the window
    // (WindowContext.cpp, WebContext.cpp).
    void PutOnWindow(IntSize drawable);
    // Draws the back buffer scaled over `drawable` pixels of `target` (0: the
    // window's drawable, whose row 0 is its bottom row) with the frame's own
    // program; `topRowFirst` keeps the back buffer's row order instead.
    void DrawScaledBackBuffer(GLuint target, IntSize drawable, bool topRowFirst);
    // Gives the frame's drawing back the state DrawScaledBackBuffer changed.
    void RestoreFrameState();
    // Keeps the shared-memory frame and its framebuffer at the drawable's size;
    // false when there is none, and the frame goes through the drawable
    // (WindowContext.cpp).
    bool KeepWindowFrame(IntSize drawable);

    // Which Gl's context is current on this (the only rendering) thread.
    static inline Gl* current = nullptr;

    const Device& device;             // whose GPU state this is
    SDL_Window* sdlWindow = nullptr;  // the window presented on; none offscreen
    std::unique_ptr<GlContext> context;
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
    // Where the window's frames go through shared memory (ChooseFramePath): the
    // frame scaled to the window is drawn here, read and put on the window.
    bool framesThroughSharedMemory = false;
    std::unique_ptr<SharedMemoryFrame> windowFrame;
    GLuint windowFramebuffer = 0;
    GLuint windowRenderbuffer = 0;
    std::unordered_map<std::uint64_t, GLuint> textures;  // by Image::Serial()
};

}  // namespace platform

// The page's context: WebGL 2 (OpenGL ES 3.0) on the page's canvas, the frames
// put on it, and the functions the page's script calls to read them.
#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/DeviceContext.hpp"
#include "platform/window/Window.hpp"

namespace platform {

namespace {

// The canvas's context, and with it the device whose back buffer the page's
// script may read (its test compares frames with the reference images).
class PageContext final : public WindowGlContext {
public:
    PageContext(SDL_Window* window, SDL_GLContext context, const Device& device)
        : WindowGlContext(window, context), device_(device) {
        page = this;
    }
    ~PageContext() override {
        if (page == this) page = nullptr;
    }
    // The device of the page's context, when it is ready to be read.
    static const Device* ReadyDevice() { return page != nullptr && page->device_.Ready() ? &page->device_ : nullptr; }

private:
    static inline const PageContext* page = nullptr;  // the context made last
    const Device& device_;
};

// The last copy of the back buffer the script read.
std::vector<std::uint8_t> g_pageFrame;

}  // namespace

bool Device::Gl::CreateWindowContext(Window& window, bool verticalSync) {
    sdlWindow = window.Handle();
    if (sdlWindow == nullptr) return Fail("the window does not exist");
    // The browser gives WebGL 2 (OpenGL ES 3.0) or nothing; it paces the frames
    // itself, so there is no swap interval to ask for.
    static_cast<void>(verticalSync);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GLContext made = SDL_GL_CreateContext(sdlWindow);
    if (made == nullptr) return Fail(std::string("WebGL 2 needed, the browser offers none (") + SDL_GetError() + ")");
    context = std::make_unique<PageContext>(sdlWindow, made, device);
    if (!MakeCurrent()) return Fail(std::string("the page's WebGL context cannot be made current: ") + SDL_GetError());
    return true;
}

// The page shows the frames through its canvas only.
void Device::Gl::PutOnWindow(IntSize drawable) {
    DrawScaledBackBuffer(0, drawable, false);
    RestoreFrameState();
    SDL_GL_SwapWindow(sdlWindow);
}

}  // namespace platform

// For the page's script: the back buffer of the page's device as RGBA rows, top
// to bottom, valid until the next call; null without a ready device.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* qv_read_back_buffer() {
    const platform::Device* device = platform::PageContext::ReadyDevice();
    platform::g_pageFrame = device != nullptr ? device->ReadBackBuffer() : std::vector<std::uint8_t>{};
    return platform::g_pageFrame.empty() ? nullptr : platform::g_pageFrame.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int qv_back_buffer_width() {
    const platform::Device* device = platform::PageContext::ReadyDevice();
    return device != nullptr ? device->Width() : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int qv_back_buffer_height() {
    const platform::Device* device = platform::PageContext::ReadyDevice();
    return device != nullptr ? device->Height() : 0;
}

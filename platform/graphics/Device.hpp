#pragma once
// The rendering device: an OpenGL 3.3 core context, an offscreen back buffer of
// the device size, and the render operation that clears it, lets a callback draw
// on the canvas, sends the canvas batch to the GPU and copies the back buffer,
// scaled with a linear filter, over the whole client area of the window.
//
// With a window the context belongs to the window's drawable; without one the
// device renders offscreen through EGL (no display server needed), which tests
// and recorders use. The size works without a GPU, so objects that only read the
// device size can be tested headless.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.hpp"

namespace platform {

class Canvas;
class Window;

class Device {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The window must outlive the device's context (Finalize, or destruction).
    void SetWindow(Window* window) { window_ = window; }
    // Each value below 1 becomes 1. Read by Initialize; the back buffer keeps
    // its size until the next Initialize.
    void SetSize(std::int32_t width, std::int32_t height);
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetVerticalSync(bool on) { verticalSync_ = on; }

    // Subscribers run once the context and back buffer exist, lowest priority
    // first (equal priorities in subscription order); each gets the success flag,
    // which starts false, and may set it.
    using CreateHandler = std::function<void(bool& success)>;
    void SubscribeCreate(CreateHandler handler, int priority);

    // Creates the GL context (on the window, or offscreen when no window is set),
    // the back buffer of the device size, shaders and buffers, then raises the
    // creation event. True, and ready, only when all of that worked and a
    // subscriber reported success; otherwise everything is released again and
    // Error() tells why.
    [[nodiscard]] bool Initialize();
    // Why the last Initialize failed, in one line: the OpenGL version needed and
    // found, a shader's compiler log, a framebuffer status, an EGL error. Empty
    // after a success.
    const std::string& Error() const { return error_; }
    bool Ready() const;
    // Releases textures, buffers and the context; the device is not ready after it.
    void Finalize();

    // Clears the back buffer, calls draw, submits the canvas batch, then shows the
    // back buffer over the window. When not ready it only sleeps 5 ms.
    void Render(Colour clearColour, const std::function<void()>& draw, Canvas& canvas);

    // RGBA of the back buffer, rows top to bottom; empty when not ready.
    std::vector<std::uint8_t> ReadBackBuffer() const;
    // RGBA of the back buffer scaled to `size` with the same linear filter as the
    // copy onto the window, rows top to bottom; empty when not ready or when a
    // side is below 1. The scaling runs on the GPU.
    std::vector<std::uint8_t> ReadBackBufferScaled(IntSize size);

    // Waits until the GPU has carried out every command sent so far: the
    // benchmarks time the GPU's work with it.
    void Finish();
    // The GL renderer string of the context ("llvmpipe ..."); empty when not ready.
    std::string RendererName() const;

private:
    struct Gl;
    std::unique_ptr<Gl> gl_;
    Window* window_ = nullptr;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    bool verticalSync_ = true;
    std::vector<std::pair<int, CreateHandler>> createHandlers_;
    std::string error_;
};

// Brings `device` up at `size`, without vertical sync, answering its creation
// event with success: the device as tools, benchmarks and tests use it, which
// have no creation handler of their own. It draws on the window set with
// SetWindow, else offscreen. False, with device.Error() telling why, when it
// cannot start.
[[nodiscard]] bool StartDevice(Device& device, IntSize size);

}  // namespace platform

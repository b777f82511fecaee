#pragma once
// A window's whole picture put onto it through memory shared with the X server
// (MIT-SHM), so that the pixels do not pass through the server's socket.
//
// Mesa's EGL on X11 without a GPU sends every frame through the socket, where its
// GLX shares memory; where FramePath.hpp's rule says so, the device reads each
// frame into one of these and puts it on the window itself. None is made for a
// window that is not on X11 or whose X server is reached over the network.
#include <cstdint>
#include <memory>

#include "platform/core/Types.hpp"

struct SDL_Window;

namespace platform {

class SharedMemoryFrame {
public:
    // A frame of `size` pixels for `window`, or nothing where the window is not on
    // X11, the server shares no memory with this program, or the window's pixels
    // are not 24-bit colour in 32-bit words.
    static std::unique_ptr<SharedMemoryFrame> For(SDL_Window* window, IntSize size);
    // Whether the window's X connection is a socket of this machine (AF_UNIX),
    // not TCP: "localhost:10.0" of a forwarded connection leads elsewhere.
    static bool ConnectionIsLocal(SDL_Window* window);
    // Whether the window's X server offers MIT-SHM.
    static bool ServerSharesMemory(SDL_Window* window);

    ~SharedMemoryFrame();
    SharedMemoryFrame(const SharedMemoryFrame&) = delete;
    SharedMemoryFrame& operator=(const SharedMemoryFrame&) = delete;

    IntSize Size() const { return size_; }
    // Size().height rows of Size().width pixels, the top row first and no gap between
    // rows; a pixel is four bytes: blue, green, red and one the window ignores.
    // Waits first until the server has copied the frame put last.
    std::uint8_t* PixelsToWrite();
    // Sends the pixels to be put on the window at its top left, without waiting for
    // the server: it copies them while the next frame is drawn.
    void Put();

private:
    struct Server;
    SharedMemoryFrame(std::unique_ptr<Server> server, IntSize size, std::uint8_t* pixels);

    std::unique_ptr<Server> server_;  // the display's side: image, segment, drawing context
    IntSize size_;
    std::uint8_t* pixels_ = nullptr;  // inside the shared segment
    bool sent_ = false;               // a frame was put that the server may still be reading
};

}  // namespace platform

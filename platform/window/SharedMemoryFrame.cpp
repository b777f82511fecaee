#include "platform/window/SharedMemoryFrame.hpp"

#include <SDL.h>
#include <SDL_syswm.h>  // with SDL's X11 support this brings in Xlib

#include "platform/core/Target.hpp"

#ifdef QV_X11_VIDEO
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#endif

namespace platform {

#ifdef QV_X11_VIDEO

namespace {

Display* X11DisplayOf(SDL_Window* window, ::Window* xwindow = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    if (xwindow != nullptr) *xwindow = info.info.x11.window;
    return info.info.x11.display;
}

// Set by the error handler while the segment is attached: a server on another
// machine may offer the extension and still refuse the memory.
bool g_attachRefused = false;

int NoteAttachRefused(Display*, XErrorEvent*) {
    g_attachRefused = true;
    return 0;
}

}  // namespace

struct SharedMemoryFrame::Server {
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() {
        if (attached) {
            XShmDetach(display, &segment);
            XSync(display, False);
        }
        // The image's data is the segment, which is not Xlib's to free.
        if (image != nullptr) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (segment.shmaddr != nullptr) shmdt(segment.shmaddr);
        if (gc != nullptr) XFreeGC(display, gc);
    }

    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
};

bool SharedMemoryFrame::ConnectionIsLocal(SDL_Window* window) {
    Display* display = X11DisplayOf(window);
    if (display == nullptr) return false;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

bool SharedMemoryFrame::ServerSharesMemory(SDL_Window* window) {
    Display* display = X11DisplayOf(window);
    return display != nullptr && XShmQueryExtension(display) == True;
}

std::unique_ptr<SharedMemoryFrame> SharedMemoryFrame::For(SDL_Window* window, IntSize size) {
    ::Window xwindow = 0;
    Display* display = X11DisplayOf(window, &xwindow);
    if (display == nullptr || size.width < 1 || size.height < 1 || !ConnectionIsLocal(window) ||
        XShmQueryExtension(display) != True) {
        return nullptr;
    }
    auto server = std::make_unique<Server>();
    server->display = display;
    server->window = xwindow;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, server->window, &attributes) == 0) return nullptr;
    // What GL reads as blue, green, red, alpha lands as the window's colour; a
    // depth of 32 would take the alpha as the window's own.
    const Visual* visual = attributes.visual;
    if (attributes.depth != 24 || visual == nullptr || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
        return nullptr;
    }
    server->image = XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &server->segment,
                                    static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XImage* image = server->image;
    if (image == nullptr || image->bits_per_pixel != 32 || image->byte_order != LSBFirst ||
        image->bytes_per_line != size.width * 4) {
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(size.height);
    server->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (server->segment.shmid < 0) return nullptr;
    void* memory = shmat(server->segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(server->segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    server->segment.shmaddr = image->data = static_cast<char*>(memory);
    server->segment.readOnly = True;

    XSync(display, False);
    g_attachRefused = false;
    const auto previous = XSetErrorHandler(NoteAttachRefused);
    server->attached = XShmAttach(display, &server->segment) == True;
    XSync(display, False);
    XSetErrorHandler(previous);
    // Marked for removal at once: the segment goes when the last side detaches,
    // even if this program ends without cleaning up.
    shmctl(server->segment.shmid, IPC_RMID, nullptr);
    if (!server->attached || g_attachRefused) {
        server->attached = false;
        return nullptr;
    }
    server->gc = XCreateGC(display, server->window, 0, nullptr);
    if (server->gc == nullptr) return nullptr;
    auto* pixels = reinterpret_cast<std::uint8_t*>(image->data);
    return std::unique_ptr<SharedMemoryFrame>(new SharedMemoryFrame(std::move(server), size, pixels));
}

std::uint8_t* SharedMemoryFrame::PixelsToWrite() {
    // The server reads the segment while it handles the request; once it has
    // answered a later one, the memory is free again.
    if (sent_) XSync(server_->display, False);
    sent_ = false;
    return pixels_;
}

void SharedMemoryFrame::Put() {
    XShmPutImage(server_->display, server_->window, server_->gc, server_->image, 0, 0, 0, 0,
                 static_cast<unsigned>(size_.width), static_cast<unsigned>(size_.height), False);
    XFlush(server_->display);
    sent_ = true;
}

#else

struct SharedMemoryFrame::Server {};

std::unique_ptr<SharedMemoryFrame> SharedMemoryFrame::For(SDL_Window*, IntSize) { return nullptr; }
bool SharedMemoryFrame::ConnectionIsLocal(SDL_Window*) { return false; }
bool SharedMemoryFrame::ServerSharesMemory(SDL_Window*) { return false; }

std::uint8_t* SharedMemoryFrame::PixelsToWrite() {
    sent_ = false;
    return pixels_;
}

void SharedMemoryFrame::Put() { sent_ = true; }

#endif

SharedMemoryFrame::SharedMemoryFrame(std::unique_ptr<Server> server, IntSize size, std::uint8_t* pixels)
    : server_(std::move(server)), size_(size), pixels_(pixels) {}

SharedMemoryFrame::~SharedMemoryFrame() = default;

}  // namespace platform

// The window on the Linux desktop: X11, and Wayland through SDL. What SDL's
// video reads from the environment and the GL driver loaded ahead, the window's
// OpenGL through EGL or GLX, and the window manager's hints and frame.
#include <SDL.h>
#include <SDL_syswm.h>  // with SDL's X11 support this brings in Xlib
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/Window.hpp"
#include "platform/window/WindowSystem.hpp"

namespace platform {

namespace {

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

// SDL opens the X input method as its video starts, and libX11's own input method
// then reads the locale's whole compose table (thousands of lines). The show
// takes no text input, so it reads no table; a table the user names stays in
// force. setenv is not safe beside threads that read the environment, hence before
// any thread starts.
void LeaveOutComposeTable() { setenv("XCOMPOSEFILE", "/dev/null", 0); }

// SDL tries its Wayland driver where X11 finds no display, and the Wayland
// library, when it has no folder to look for the compositor's socket in, says so
// on stderr before SDL goes on. Where Wayland cannot be reached at all (neither
// XDG_RUNTIME_DIR nor WAYLAND_DISPLAY is a path), SDL is given its drivers
// without it, in its own order; a choice the user made in the environment wins.
void LeaveOutUnreachableWayland() {
    const auto path = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value != nullptr && value[0] == '/';
    };
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr || path("XDG_RUNTIME_DIR") || path("WAYLAND_DISPLAY")) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name != "wayland") drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// Making the first OpenGL window loads Mesa's driver, and LLVM with it, through
// the system's loader. SDL asks for it only after its video has started; this
// loads it meanwhile, from the folder "dri" beside the system's libGL, where Mesa
// keeps its drivers (LIBGL_DRIVERS_PATH, when set, comes first). All of Mesa's
// drivers are one library under several names, so the software rasteriser's name
// loads what any of them needs. The libraries stay loaded, as they would with SDL.
// Where there is no such driver nothing happens.
void LoadGlDriverAhead() {
    std::string folder;
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path != nullptr && *path != '\0') {
        folder = path;
        folder = folder.substr(0, folder.find(':'));
    } else if (void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL)) {
        link_map* map = nullptr;
        if (dlinfo(gl, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
            const std::string library = map->l_name;
            folder = library.substr(0, library.rfind('/') + 1) + "dri";
        }
    }
    if (!folder.empty()) static_cast<void>(dlopen((folder + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_LOCAL));
}

// Whether the window's OpenGL goes through EGL because this program asked, not the user.
bool EglChosenByUs() {
    return SDL_getenv(SDL_HINT_VIDEO_X11_FORCE_EGL) == nullptr &&
           SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
}

// The Motif hints: five longs, of which the flags say which fields count.
constexpr long kHintFunctions = 1L << 0;
constexpr long kHintDecorations = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorationBorder = 1L << 1;
constexpr long kDecorationTitle = 1L << 3;
constexpr long kDecorationMenu = 1L << 4;

void SetMotifHints(Display* display, ::Window window) {
    // Format 32 properties are passed to Xlib as longs, whatever their size.
    long hints[5] = {kHintFunctions | kHintDecorations, kFunctionMove | kFunctionClose,
                     kDecorationBorder | kDecorationTitle | kDecorationMenu, 0, 0};
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

// A window manager that follows the desktop conventions names its check window on
// the root window.
bool WindowManagerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data);
    const bool running = status == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr) XFree(data);
    return running;
}

// Whether the manager lists `name` in the root window's _NET_SUPPORTED.
bool WindowManagerSupports(Display* display, const char* name) {
    const Atom wanted = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display),
                                          XInternAtom(display, "_NET_SUPPORTED", False), 0, 1024, False, XA_ATOM, &type,
                                          &format, &items, &left, &data);
    bool supported = false;
    if (status == Success && type == XA_ATOM && format == 32 && data != nullptr) {
        // Format 32 properties come from Xlib as longs, whatever their size.
        const auto* atoms = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < items && !supported; ++i) supported = static_cast<Atom>(atoms[i]) == wanted;
    }
    if (data != nullptr) XFree(data);
    return supported;
}

// Whether the window's pixels carry an alpha channel the desktop composites with
// (a visual of depth 32).
bool WindowHasAlphaChannel(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 &&
           attributes.depth == 32;
}

}  // namespace

void Window::PrepareSystem() {
    LeaveOutComposeTable();
    LeaveOutUnreachableWayland();
    // Through EGL the window's OpenGL starts sooner than through GLX, which first
    // fetches and matches every frame buffer configuration the X server has.
    // Create falls back to GLX where EGL does not give the window GLX would; a value
    // the user sets in the environment wins.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Without a display there is no window to make, and nothing to load for it.
    if (SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr) {
        driverLoad_ = std::thread(LoadGlDriverAhead);
    }
}

bool Window::MakeGlWindow() {
    bool made = MakeSdlWindow();
    // EGL may choose a visual with an alpha channel, where GLX chooses one without:
    // the frame's alpha would then let a compositing desktop show through.
    if (EglChosenByUs() && (!made || WindowHasAlphaChannel(window_))) {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        made = MakeSdlWindow();
    }
    // What SDL went by: the environment's value when set, else the hint.
    glThroughX11Egl_ = made && SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
    return made;
}

bool Window::RemakeThroughGlx() {
    if (window_ == nullptr || !glThroughX11Egl_ || !EglChosenByUs()) return false;
    const bool shown = (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) == 0;
    caption_ = SDL_GetWindowTitle(window_);
    // The visual is bound to EGL or GLX when the window is made; SDL loads GLX
    // for the next window once the last one of EGL is gone.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    glThroughX11Egl_ = false;
    if (!MakeSdlWindow()) return false;
    if (centred_) {
        CentreOnDesktop();
    } else if (placedAt_) {
        SetPosition(*placedAt_);
    }
    if (shown) Show();
    return true;
}

void AskForCloseOnlyFrame(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (WindowInfo(window, info) && info.subsystem == SDL_SYSWM_X11) {
        SetMotifHints(info.info.x11.display, info.info.x11.window);
    }
}

void KeepSizeFixed(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowMaximumSize(window, width, height);
}

bool WindowManagerFramesWindows(SDL_Window* window) {
    SDL_SysWMinfo info;
    return WindowInfo(window, info) && info.subsystem == SDL_SYSWM_X11 && WindowManagerRunning(info.info.x11.display);
}

bool RequestFrameExtents(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    if (!WindowManagerRunning(display) || !WindowManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS")) {
        return false;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = info.info.x11.window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    return true;
}

void ShowSystemMessageBox(const std::string& title, const std::string& text, SDL_Window* parent) {
    // Without a display SDL returns at once with an error; the line on stderr is
    // then all the user gets.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), parent);
}

}  // namespace platform

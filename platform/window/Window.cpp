#include "platform/window/Window.hpp"

#include <SDL.h>

#include "platform/core/Target.hpp"

#ifdef _WIN32
#include <SDL_syswm.h>
#include <windows.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef QV_X11_VIDEO
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/system/StartupTrace.hpp"
#include "platform/window/DisplayCheck.hpp"
#include "platform/window/FrameHints.hpp"

namespace platform {

namespace {

constexpr const char* kApplicationName = "Quorvane";
// How long Show() waits at most for the window manager to tell the frame it gave.
constexpr Uint64 kFrameWaitMs = 250;
// How long CentreOnDesktop waits at most for the answer to its request for the
// frame's extents; managers answer within a few milliseconds.
constexpr Uint64 kFrameRequestWaitMs = 200;

std::int32_t CentreOnAxis(std::int32_t start, std::int32_t available, std::int32_t size) {
    if (available < size) return 0;
    // Non-negative surplus: the division rounds down, the odd pixel goes right.
    const std::int64_t surplus = static_cast<std::int64_t>(available) - size;
    return static_cast<std::int32_t>(start + surplus / 2);
}

// The desktop shows the application name in task bars and window lists; these
// hints only count when set before the video subsystem starts.
void NameApplication() {
#ifdef SDL_HINT_APP_NAME
    SDL_SetHint(SDL_HINT_APP_NAME, kApplicationName);
#endif
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", kApplicationName);
    // Older SDL reads the X11 class from the environment only; a value the user
    // set there wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kApplicationName, 0);
}

#ifdef QV_X11_VIDEO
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
#endif

// One reference on SDL's video subsystem, for the time the object lives.
class VideoReference {
public:
    VideoReference() {
        NameApplication();
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoReference() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoReference(const VideoReference&) = delete;
    VideoReference& operator=(const VideoReference&) = delete;
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace

IntPoint CentreInWorkArea(const WorkArea& area, IntSize outer) {
    return IntPoint{CentreOnAxis(area.left, area.width, outer.width),
                    CentreOnAxis(area.top, area.height, outer.height)};
}

Window::Window() = default;

Window::~Window() {
    if (driverLoad_.joinable()) driverLoad_.join();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    NameApplication();
#ifdef QV_X11_VIDEO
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
#endif
}

bool Window::Create(IntSize clientSize, const std::string& caption) {
    if (window_ != nullptr) return false;
    caption_ = caption;
    clientSize_ = IntSize{clientSize.width < 1 ? 1 : clientSize.width, clientSize.height < 1 ? 1 : clientSize.height};
    error_.clear();
    displayMissing_ = false;
    if (!videoStarted_) {
        Prepare();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // Without video there is nothing to show a window, or a message box, on.
            error_ = std::string("the video system does not start: ") + SDL_GetError();
            displayMissing_ = true;
            return false;
        }
        videoStarted_ = true;
        TraceStartup("video started");
        if (!CheckDisplay()) return false;
    }
    // The device asks this drawable for an OpenGL 3.3 core context (WebGL 2 in
    // the browser); the frame goes through an offscreen buffer, so the drawable
    // needs no depth or stencil.
    SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The window's GL needs the driver: the loader would wait for it anyway.
    if (driverLoad_.joinable()) {
        driverLoad_.join();
        TraceStartup("GL driver loaded");
    }
    bool made = MakeSdlWindow();
#ifdef QV_X11_VIDEO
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
#endif
    return made;
}

bool Window::CheckDisplay() {
    const auto variable = [](const char* name) {
        const char* value = SDL_getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    VideoFacts facts;
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.driver = driver != nullptr ? driver : "";
    facts.requestedDriver = variable("SDL_VIDEODRIVER");
    facts.x11Display = variable("DISPLAY");
    facts.waylandDisplay = variable("WAYLAND_DISPLAY");
    // Asked of the X server only once SDL has found no display to use.
    const bool unseen = !MissingDisplay(facts, "").empty();
    error_ = MissingDisplay(facts, unseen && !facts.x11Display.empty() ? X11DisplayRefusal(facts.x11Display) : "");
    if (error_.empty()) return true;
    displayMissing_ = true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    return false;
}

bool Window::EglChosenByUs() const {
#ifdef QV_X11_VIDEO
    return SDL_getenv(SDL_HINT_VIDEO_X11_FORCE_EGL) == nullptr &&
           SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
#else
    return false;
#endif
}

bool Window::MakeSdlWindow() {
    // Not resizable: SDL then asks the window manager for a fixed size, which most
    // desktops answer by leaving out the maximise button.
    window_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientSize_.width,
                               clientSize_.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        error_ = std::string("the window cannot be made: ") + SDL_GetError();
        return false;
    }
    // Before it is shown: window managers read the hints when they map a window.
    AskForCloseOnlyFrame(window_);
    ApplyIcon();
    return true;
}

bool Window::RemakeThroughGlx() {
#ifdef QV_X11_VIDEO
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
#else
    return false;
#endif
}

void Window::SetIcon(IntSize size, std::span<const std::uint8_t> rgba) {
    if (size.width < 1 || size.height < 1 ||
        rgba.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4) {
        return;
    }
    iconSize_ = size;
    icon_.assign(rgba.begin(), rgba.end());
    ApplyIcon();
}

void Window::ApplyIcon() {
    if (window_ == nullptr || icon_.empty()) return;
    // RGBA32 is the byte order R, G, B, A on every system.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), iconSize_.width, iconSize_.height, 32,
                                                              iconSize_.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void Window::Show() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    KeepSizeFixed(window_);
    if (centreWhenFramed_) {
        centreWhenFramed_ = false;
        if (WindowManagerFramesWindows(window_) && AwaitFrame(kFrameWaitMs)) CentreOnDesktop();
    }
}

void Window::CentreOnDesktop() {
    if (window_ == nullptr) return;
    const bool hidden = (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0;
    // Known before the window is mapped, the frame lets it appear where it stays.
    if (hidden && !FrameKnown() && RequestFrameExtents(window_)) AwaitFrame(kFrameRequestWaitMs);
    SetPosition(CentreInWorkArea(DesktopWorkArea(), OuterSize()));
    centred_ = true;
    centreWhenFramed_ = !FrameKnown() && hidden;
}

bool Window::FrameKnown() const {
    const Borders b = FrameBorders();
    return b.top != 0 || b.left != 0 || b.bottom != 0 || b.right != 0;
}

// An X11 window manager tells the frame's extents in a property of the window,
// which SDL reads as it takes events: before mapping when asked, else when it
// frames the window.
bool Window::AwaitFrame(std::uint64_t limitMs) const {
    const Uint64 start = SDL_GetTicks64();
    while (true) {
        SDL_PumpEvents();
        if (FrameKnown()) return true;
        if (SDL_GetTicks64() - start >= limitMs) return false;
        SDL_Delay(1);
    }
}

void Window::Close() {
    // The same pair of events the close button produces.
    if (window_ != nullptr) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = SDL_GetWindowID(window_);
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void Window::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, caption.c_str());
}

std::string Window::Caption() const {
    if (window_ != nullptr) return SDL_GetWindowTitle(window_);
    return caption_;
}

IntSize Window::ClientSize() const {
    IntSize size;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &size.width, &size.height);
    return size;
}

Window::Borders Window::FrameBorders() const {
    Borders b;
    // Unknown before the window manager has framed the window, and on desktops
    // that do not tell: the frame then counts as nothing.
    if (window_ == nullptr || SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        return Borders{};
    }
    return b;
}

IntSize Window::OuterSize() const {
    const IntSize client = ClientSize();
    const Borders b = FrameBorders();
    return IntSize{client.width + b.left + b.right, client.height + b.top + b.bottom};
}

void Window::SetPosition(IntPoint outerTopLeft) {
    if (window_ == nullptr) return;
    placedAt_ = outerTopLeft;
    centred_ = false;
    // SDL places the client area; the frame lies above and to the left of it.
    const Borders b = FrameBorders();
    SDL_SetWindowPosition(window_, outerTopLeft.x + b.left, outerTopLeft.y + b.top);
}

IntPoint Window::Position() const {
    IntPoint p;
    if (window_ == nullptr) return p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    const Borders b = FrameBorders();
    return IntPoint{p.x - b.left, p.y - b.top};
}

WorkArea Window::DesktopWorkArea() const {
    const auto read = [](int display) {
        SDL_Rect r{};
        if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0) return WorkArea{};
        return WorkArea{r.x, r.y, r.w, r.h};
    };
    if (window_ != nullptr) return read(SDL_GetWindowDisplayIndex(window_));
    VideoReference video;
    return video.Started() ? read(0) : WorkArea{};
}

std::uint32_t Window::Id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

void ShowMessageBox(const std::string& title, const std::string& text, const Window* parent) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
#ifdef _WIN32
    // The system's own message box, modal to the window when there is one and to
    // the whole program otherwise.
    const auto widen = [](const std::string& utf8) {
        std::wstring wide(static_cast<std::size_t>(
                              MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            static_cast<int>(wide.size()));
        return wide;
    };
    HWND owner = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (parent != nullptr && parent->Handle() != nullptr && SDL_GetWindowWMInfo(parent->Handle(), &info)) {
        owner = info.info.win.window;
    }
    MessageBoxW(owner, widen(text).c_str(), widen(title).c_str(),
                MB_OK | MB_ICONERROR | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL));
#elif defined(__EMSCRIPTEN__)
    // The page shows the text in place of the show; a browser's modal alert
    // would hold up the page. Without the page's handler the line above stands.
    static_cast<void>(parent);
    EM_ASM(
        {
            if (Module['showMessage']) Module['showMessage'](UTF8ToString($0), UTF8ToString($1));
        },
        title.c_str(), text.c_str());
#else
    // Without a display SDL returns at once with an error; the line above is then
    // all the user gets.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(),
                             parent != nullptr ? parent->Handle() : nullptr);
#endif
}

}  // namespace platform

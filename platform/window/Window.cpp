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
#include <system_error>

#include "platform/system/StartupTrace.hpp"
#include "platform/window/FrameHints.hpp"

namespace platform {

namespace {

constexpr const char* kApplicationName = "Quorvane";
// How long Show() waits at most for the window manager to tell the frame it gave.
constexpr Uint64 kFrameWaitMs = 250;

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
    if (!videoStarted_) {
        Prepare();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        videoStarted_ = true;
        TraceStartup("video started");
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
    // Not resizable: SDL then asks the window manager for a fixed size, which most
    // desktops answer by leaving out the maximise button.
    const auto make = [&] {
        return SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                clientSize.width < 1 ? 1 : clientSize.width,
                                clientSize.height < 1 ? 1 : clientSize.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    };
    window_ = make();
#ifdef QV_X11_VIDEO
    // EGL may choose a visual with an alpha channel, where GLX chooses one without:
    // the frame's alpha would then let a compositing desktop show through.
    if (SDL_getenv(SDL_HINT_VIDEO_X11_FORCE_EGL) == nullptr &&
        SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE) &&
        (window_ == nullptr || WindowHasAlphaChannel(window_))) {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
        window_ = make();
    }
    // What SDL went by: the environment's value when set, else the hint.
    glThroughX11Egl_ = window_ != nullptr && SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
#endif
    if (window_ == nullptr) return false;
    // Before it is shown: window managers read the hints when they map a window.
    AskForCloseOnlyFrame(window_);
    return true;
}

void Window::Show() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    KeepSizeFixed(window_);
    if (centreWhenFramed_) {
        centreWhenFramed_ = false;
        if (AwaitFrame()) CentreOnDesktop();
    }
}

void Window::CentreOnDesktop() {
    if (window_ == nullptr) return;
    SetPosition(CentreInWorkArea(DesktopWorkArea(), OuterSize()));
    centreWhenFramed_ = !FrameKnown() && (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0;
}

bool Window::FrameKnown() const {
    const Borders b = FrameBorders();
    return b.top != 0 || b.left != 0 || b.bottom != 0 || b.right != 0;
}

// An X11 window manager frames a window when it maps it and then tells the frame's
// extents in a property, which SDL reads as it takes events: usually at once, as
// the manager sets them before it maps the window. Without a window manager there
// is no frame to wait for.
bool Window::AwaitFrame() const {
    if (!WindowManagerFramesWindows(window_)) return false;
    const Uint64 start = SDL_GetTicks64();
    while (true) {
        SDL_PumpEvents();
        if (FrameKnown()) return true;
        if (SDL_GetTicks64() - start >= kFrameWaitMs) return false;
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

std::filesystem::path ProgramFolder() {
    namespace fs = std::filesystem;
    if (char* base = SDL_GetBasePath()) {
        // SDL gives UTF-8 on every system.
        fs::path folder(std::u8string(reinterpret_cast<const char8_t*>(base)));
        SDL_free(base);
        if (!folder.empty()) return folder.parent_path();  // drops the trailing separator
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && self.has_parent_path()) return self.parent_path();
    return fs::current_path(error);
}

}  // namespace platform

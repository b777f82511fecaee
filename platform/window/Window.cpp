// The show's window as every system has it; what differs by system is in
// WindowX11.cpp, WindowWin32.cpp and WindowWeb.cpp (WindowSystem.hpp).
#include "platform/window/Window.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "platform/core/Target.hpp"
#include "platform/system/StartupTrace.hpp"
#include "platform/window/DisplayCheck.hpp"
#include "platform/window/WindowSystem.hpp"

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
    PrepareSystem();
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
#ifdef QV_GL_ES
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
    return MakeGlWindow();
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
    ShowSystemMessageBox(title, text, parent != nullptr ? parent->Handle() : nullptr);
}

}  // namespace platform

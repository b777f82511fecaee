#pragma once
// Running the real show as a child process on the current X display, finding its
// window through Xlib, grabbing what it draws and closing it the way a window
// manager does. Shared by the end-to-end tests.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Window.hpp"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The show beside the test program, or the one QV_SHOW_PROGRAM names (the
// package test points it at the installed show on the PATH).
inline fs::path ShowProgram() {
    const char* chosen = std::getenv("QV_SHOW_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : platform::ProgramFolder() / "quorvane";
}

// The show as a child process; killed if a test ends before it has exited.
class ShowProcess {
public:
    ShowProcess(const std::vector<std::string>& extraEnvironment, const fs::path& stderrFile,
                const fs::path& program = ShowProgram()) {
        std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
        for (const std::string& e : extraEnvironment) env.push_back(e);
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string path = program.string();
        std::vector<char*> argv = {const_cast<char*>(path.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stderrFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ShowProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ShowProcess(const ShowProcess&) = delete;
    ShowProcess& operator=(const ShowProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The wait status once the process has ended.
    std::optional<int> Poll() {
        if (!status_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        }
        return status_;
    }
    std::optional<int> WaitFor(Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!Poll() && Clock::now() < end) std::this_thread::sleep_for(5ms);
        return Poll();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline std::string WindowName(Display* display, Window window) {
    XTextProperty text{};
    std::string name;
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetTextProperty(display, window, &text, utf8Name) != 0 && text.value != nullptr) {
        name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
        return name;
    }
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

inline std::optional<long> WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// Every window below `root`, depth first.
inline void CollectWindows(Display* display, Window root, std::vector<Window>& out) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        CollectWindows(display, children[i], out);
    }
    if (children != nullptr) XFree(children);
}

inline bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

inline std::optional<Window> FindShowWindow(Display* display, pid_t pid, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        std::vector<Window> windows;
        CollectWindows(display, DefaultRootWindow(display), windows);
        for (Window w : windows) {
            if (WindowPid(display, w) == pid && Viewable(display, w)) return w;
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

inline void SendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// RGBA of the window's contents.
inline std::vector<std::uint8_t> Grab(Display* display, Window window, int width, int height) {
    std::vector<std::uint8_t> rgba;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            rgba.push_back(static_cast<std::uint8_t>((p & image->red_mask) >> 16));
            rgba.push_back(static_cast<std::uint8_t>((p & image->green_mask) >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p & image->blue_mask));
            rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return rgba;
}

// Windows of other clients come and go while the tree is walked; a request on one
// that has just gone is not an error of the test.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The display named by DISPLAY. A virtual display may refuse a connection for a
// moment while an earlier client is being torn down, so a refusal is retried.
inline Display* OpenDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    const auto end = Clock::now() + 3s;
    for (;;) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        if (Clock::now() >= end) return nullptr;
        std::this_thread::sleep_for(100ms);
    }
}

// A test that runs the show beside it on the current X display.
struct DisplayTest : testing::Test {
    Display* display = nullptr;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ShowProgram())) << "build the show first";
        display = OpenDisplay();
        if (display == nullptr) GTEST_SKIP() << "no X display";
        XSetErrorHandler(IgnoreXError);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }
    // Waits for the show to end, closing any message box it shows on the way as a user would.
    std::optional<int> WaitClosingMessages(ShowProcess& show, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!show.Poll() && Clock::now() < end) {
            std::vector<Window> windows;
            CollectWindows(display, DefaultRootWindow(display), windows);
            for (Window w : windows) {
                if (WindowName(display, w) == "Quorvane" && Viewable(display, w)) SendClose(display, w);
            }
            std::this_thread::sleep_for(50ms);
        }
        return show.Poll();
    }
};

}  // namespace e2e

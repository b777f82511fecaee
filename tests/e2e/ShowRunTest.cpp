// Runs the real show on the current X display (the test run provides a virtual
// one), finds its window through Xlib, looks at what it draws and closes it the
// way a window manager does.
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
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/window/Window.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The show as a child process; killed if a test ends before it has exited.
class ShowProcess {
public:
    ShowProcess(const std::vector<std::string>& extraEnvironment, const fs::path& stderrFile) {
        std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
        for (const std::string& e : extraEnvironment) env.push_back(e);
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string program = (platform::ProgramFolder() / "quorvane").string();
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stderrFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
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

std::string WindowName(Display* display, Window window) {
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

std::optional<long> WindowPid(Display* display, Window window) {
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
void CollectWindows(Display* display, Window root, std::vector<Window>& out) {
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

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::optional<Window> FindShowWindow(Display* display, pid_t pid, Clock::duration limit) {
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

void SendClose(Display* display, Window window) {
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
std::vector<std::uint8_t> Grab(Display* display, Window window, int width, int height) {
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
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct DisplayFixture : testing::Test {
    Display* display = nullptr;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(platform::ProgramFolder() / "quorvane")) << "build the show first";
        display = XOpenDisplay(nullptr);
        if (display == nullptr) GTEST_SKIP() << "no X display";
        XSetErrorHandler(IgnoreXError);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }
};

TEST_F(DisplayFixture, ShowOpensItsWindowDrawsMovingStarsAndClosesCleanly) {
    ShowProcess show({}, {});
    ASSERT_GT(show.Pid(), 0);
    const std::optional<Window> found = FindShowWindow(display, show.Pid(), 10s);
    ASSERT_TRUE(found) << "no window of the show appeared";
    const Window window = *found;
    const auto shownAt = Clock::now();

    EXPECT_EQ(WindowName(display, window), "Happy Birthday Glimmerax!");
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, 810);
    EXPECT_EQ(attributes.height, 610);

    std::this_thread::sleep_until(shownAt + 2s);
    const std::vector<std::uint8_t> first = Grab(display, window, 810, 610);
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint8_t> second = Grab(display, window, 810, 610);
    ASSERT_EQ(first.size(), 810u * 610u * 4u);
    ASSERT_EQ(second.size(), first.size());
    platform::EncodePng(platform::ProgramFolder() / "e2e-show.png", IntSize{810, 610}, first);

    std::set<int> greys;
    int lit = 0;
    for (std::size_t p = 0; p < first.size(); p += 4) {
        const int r = first[p], g = first[p + 1], b = first[p + 2];
        if (r == 0 && g == 0 && b == 0) continue;
        ++lit;
        if (r == g && g == b) greys.insert(r);
    }
    EXPECT_GE(lit, 300);
    EXPECT_GE(greys.size(), 3u);
    EXPECT_NE(first, second) << "the stars did not move";

    EXPECT_FALSE(show.Poll()) << "the show ended by itself";
    SendClose(display, window);
    const std::optional<int> status = show.WaitFor(1s);
    ASSERT_TRUE(status) << "the show did not end within 1 s of the close";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(DisplayFixture, DeviceThatCannotStartIsReportedOnceAndEndsTheShowAsAFailure) {
    // The GL driver then offers no 3.3 core context, so the device cannot start.
    const fs::path errors = fs::temp_directory_path() / ("quorvane-e2e-" + std::to_string(getpid()) + ".txt");
    ShowProcess show({"MESA_GL_VERSION_OVERRIDE=3.0"}, errors);
    ASSERT_GT(show.Pid(), 0);

    // Where the desktop can show the message box, close it as a user would.
    const auto end = Clock::now() + 10s;
    while (!show.Poll() && Clock::now() < end) {
        std::vector<Window> windows;
        CollectWindows(display, DefaultRootWindow(display), windows);
        for (Window w : windows) {
            if (WindowName(display, w) == "Quorvane" && Viewable(display, w)) SendClose(display, w);
        }
        std::this_thread::sleep_for(50ms);
    }
    const std::optional<int> status = show.Poll();
    ASSERT_TRUE(status) << "the show did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);

    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(errors);
    const std::string message = "Failed to initialize Asphyre device.";
    const std::size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(message, at + 1), std::string::npos) << "reported more than once:\n" << text;
}

}  // namespace

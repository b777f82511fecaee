// The show's window under a window manager. The virtual display has none, so the
// test brings a small one of its own: in a thread with its own connection it takes
// over mapping and moving on the root window, names its check window as desktop
// window managers do, publishes a work area below a 32-pixel top bar, and gives each
// window it maps a frame of known extents (_NET_FRAME_EXTENTS) without drawing it.
// Where it says so in _NET_SUPPORTED, it also tells the extents to a window that
// asks before it is mapped (_NET_REQUEST_FRAME_EXTENTS). It does not reparent, so a
// window's position is the frame's top-left the window asked for, as with a real
// manager's north-west gravity; it notes where each window was when it was mapped
// and every move asked of it.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Types.hpp"
#include "tests/e2e/ShowProcess.hpp"

namespace {

using namespace e2e;

struct Extents {
    long left, right, top, bottom;
};

std::atomic<bool> g_refused{false};
int NoteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) g_refused = true;
    return 0;
}

// What the manager saw of one window: the places asked for, in order, and where
// the window was when it was mapped.
struct Placement {
    std::vector<IntPoint> moves;
    std::optional<IntPoint> mappedAt;
    std::size_t movesBeforeMap = 0;
};

class FramingWindowManager {
public:
    FramingWindowManager(Extents frame, long topBar, bool answersFrameRequests)
        : frame_(frame), answersFrameRequests_(answersFrameRequests) {
        display_ = OpenDisplay();
        if (display_ == nullptr) return;
        root_ = DefaultRootWindow(display_);
        // Only one client may redirect the root's children: another manager refuses us.
        g_refused = false;
        XErrorHandler previous = XSetErrorHandler(NoteRefusal);
        XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (g_refused) return;

        check_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
        const Atom checkAtom = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window on : {root_, check_}) {
            XChangeProperty(display_, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&check_), 1);
        }
        const long area[4] = {0, topBar, DisplayWidth(display_, DefaultScreen(display_)),
                              DisplayHeight(display_, DefaultScreen(display_)) - topBar};
        XChangeProperty(display_, root_, XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
        if (answersFrameRequests_) {
            const long supported[1] = {static_cast<long>(XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False))};
            XChangeProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 1);
        }
        XSync(display_, False);
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    ~FramingWindowManager() {
        if (running_) {
            stop_ = true;
            thread_.join();
            for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_SUPPORTED"}) {
                XDeleteProperty(display_, root_, XInternAtom(display_, name, False));
            }
            XDestroyWindow(display_, check_);
        }
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    FramingWindowManager(const FramingWindowManager&) = delete;
    FramingWindowManager& operator=(const FramingWindowManager&) = delete;

    bool Running() const { return running_; }
    Placement PlacementOf(Window window) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return placements_[window];
    }

private:
    void Run() {
        const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        const Atom frameRequest = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
        const long frame[4] = {frame_.left, frame_.right, frame_.top, frame_.bottom};
        // Requests that came before the stop are still served, so no client waits forever.
        while (!stop_ || XPending(display_) > 0) {
            if (XPending(display_) == 0) {
                pollfd connection{ConnectionNumber(display_), POLLIN, 0};
                poll(&connection, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapRequest) {
                const Window window = event.xmaprequest.window;
                XWindowAttributes attributes{};
                XGetWindowAttributes(display_, window, &attributes);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    Placement& placement = placements_[window];
                    placement.mappedAt = IntPoint{attributes.x, attributes.y};
                    placement.movesBeforeMap = placement.moves.size();
                }
                // As a real manager does: the extents first, then the window is mapped.
                XChangeProperty(display_, window, extents, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(frame), 4);
                XMapWindow(display_, window);
            } else if (event.type == ClientMessage && event.xclient.message_type == frameRequest &&
                       answersFrameRequests_) {
                XChangeProperty(display_, event.xclient.window, extents, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(frame), 4);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                if ((request.value_mask & (CWX | CWY)) != 0) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    placements_[request.window].moves.push_back(IntPoint{request.x, request.y});
                }
                XWindowChanges changes{};
                changes.x = request.x;
                changes.y = request.y;
                changes.width = request.width;
                changes.height = request.height;
                changes.border_width = request.border_width;
                changes.sibling = request.above;
                changes.stack_mode = request.detail;
                XConfigureWindow(display_, request.window, static_cast<unsigned int>(request.value_mask), &changes);
            }
            XFlush(display_);
        }
    }

    Extents frame_;
    bool answersFrameRequests_;
    std::mutex mutex_;
    std::map<Window, Placement> placements_;
    Display* display_ = nullptr;
    Window root_ = 0;
    Window check_ = 0;
    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

using WindowManagerFixture = DisplayTest;

// The frame counts in the centring: an outer size of 818 × 644 in the work area
// below the top bar. A manager that tells the frame's extents before mapping gets
// the window mapped there from its first move on; one that does not sees it
// centred on its client size first (810 × 610) and moved once it is framed.
TEST_F(WindowManagerFixture, ShowCentresItsFramedWindowAndAsksForACloseButtonOnly) {
    const Extents frame{4, 4, 30, 4};
    const long topBar = 32;
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const auto centredFor = [&](int outerWidth, int outerHeight) {
        return IntPoint{(width - outerWidth) / 2,
                        static_cast<int>(topBar) + (height - static_cast<int>(topBar) - outerHeight) / 2};
    };
    const IntPoint expected = centredFor(818, 644);
    struct Case {
        const char* name;
        bool answersFrameRequests;
        IntPoint mappedAt;
    };
    const Case cases[] = {
        {"manager tells the frame before mapping", true, expected},
        {"manager tells it only when mapping", false, centredFor(810, 610)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramingWindowManager manager(frame, topBar, c.answersFrameRequests);
        if (!manager.Running()) GTEST_SKIP() << "another window manager runs on this display";

        ShowProcess show({}, {});
        ASSERT_GT(show.Pid(), 0);
        const std::optional<Window> found = FindShowWindow(display, show.Pid(), 10s);
        ASSERT_TRUE(found) << "no window of the show appeared";
        const Window window = *found;

        // Motif hints: functions and decorations given; functions move and close;
        // decorations border, title and the window menu.
        EXPECT_EQ(LongsProperty(display, window, "_MOTIF_WM_HINTS"),
                  (std::vector<long>{1 | 2, 4 | 32, 2 | 8 | 16, 0, 0}));

        IntPoint at{};
        const auto end = Clock::now() + 5s;
        do {
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child);
            if (at == expected) break;
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < end);
        EXPECT_EQ(at, expected) << "at " << at.x << ", " << at.y << " instead of " << expected.x << ", " << expected.y;

        const Placement placement = manager.PlacementOf(window);
        ASSERT_TRUE(placement.mappedAt);
        const auto text = [](IntPoint p) { return std::to_string(p.x) + ", " + std::to_string(p.y); };
        EXPECT_EQ(*placement.mappedAt, c.mappedAt) << "mapped at " << text(*placement.mappedAt);
        ASSERT_FALSE(placement.moves.empty());
        EXPECT_EQ(placement.moves.front(), c.mappedAt) << "the first move asked for: " << text(placement.moves.front());
        if (c.answersFrameRequests) {
            EXPECT_EQ(placement.moves.size(), placement.movesBeforeMap) << "moved after it was mapped";
        }

        SendClose(display, window);
        const std::optional<int> status = show.WaitFor(10s);
        ASSERT_TRUE(status) << "the show did not end after the close";
        EXPECT_EQ(*status, 0);
    }
}

}  // namespace

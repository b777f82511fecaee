#pragma once
// Windows of other programs on the current X display, as the tests that run
// the show (natively or under Wine) find, read, grab and close them the way a
// window manager or a user would. The test program links Xlib.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A text property of the window, as its bytes; empty when it has none.
inline std::string TextProperty(Display* display, Window window, const char* atom) {
    XTextProperty text{};
    std::string value;
    if (XGetTextProperty(display, window, &text, XInternAtom(display, atom, False)) != 0 && text.value != nullptr) {
        value.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return value;
}

// The window's title: its UTF-8 name, else its plain one.
inline std::string WindowName(Display* display, Window window) {
    std::string name = TextProperty(display, window, "_NET_WM_NAME");
    return name.empty() ? TextProperty(display, window, "WM_NAME") : name;
}

// The instance part of the window's class (Wine names it after the program file).
inline std::string WindowClassName(Display* display, Window window) {
    XClassHint hint{};
    std::string name;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_name != nullptr) name = hint.res_name;
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return name;
}

// A property of 32-bit items (CARDINAL, WINDOW, ATOM, or the type the window's
// program chose), whole; empty when the window has none. Xlib hands such items
// over as longs, whatever their size.
inline std::vector<long> LongsProperty(Display* display, Window window, const char* atom, Atom type = AnyPropertyType) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, atom, False), 0, 1L << 24, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return items;
}
inline std::vector<long> CardinalProperty(Display* display, Window window, const char* atom) {
    return LongsProperty(display, window, atom, XA_CARDINAL);
}

// The process id the window's program wrote on it, if any.
inline std::optional<long> WindowPid(Display* display, Window window) {
    const std::vector<long> pid = CardinalProperty(display, window, "_NET_WM_PID");
    if (pid.size() != 1) return std::nullopt;
    return pid[0];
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
inline std::vector<Window> AllWindows(Display* display) {
    std::vector<Window> windows;
    CollectWindows(display, DefaultRootWindow(display), windows);
    return windows;
}

inline bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The first viewable window that `matches`, looked for again every `pause`
// until `limit` has passed or `giveUp` says there is no point (its program ended).
inline std::optional<Window> FindWindow(Display* display, const std::function<bool(Window)>& matches,
                                        std::chrono::steady_clock::duration limit,
                                        const std::function<bool()>& giveUp = {},
                                        std::chrono::milliseconds pause = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && !(giveUp && giveUp())) {
        for (Window w : AllWindows(display)) {
            if (matches(w) && Viewable(display, w)) return w;
        }
        std::this_thread::sleep_for(pause);
    }
    return std::nullopt;
}

// Asks the window to close, as the window manager's close button does.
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

// RGBA of a width × height area of `drawable` from (x, y); empty when it cannot be read.
inline std::vector<std::uint8_t> GrabArea(Display* display, Drawable drawable, int x, int y, int width, int height) {
    std::vector<std::uint8_t> rgba;
    XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            rgba.push_back(static_cast<std::uint8_t>((p & image->red_mask) >> 16));
            rgba.push_back(static_cast<std::uint8_t>((p & image->green_mask) >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p & image->blue_mask));
            rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return rgba;
}

// RGBA of the window's own contents.
inline std::vector<std::uint8_t> Grab(Display* display, Window window, int width, int height) {
    return GrabArea(display, window, 0, 0, width, height);
}

// RGBA of what the screen shows in the window's area, child windows included
// (where Wine's OpenGL output may live).
inline std::vector<std::uint8_t> GrabScreenArea(Display* display, Window window, int width, int height) {
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(display);
    if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) return {};
    return GrabArea(display, root, x, y, width, height);
}

// Windows of other clients come and go while the tree is walked; a request on one
// that has just gone is not an error of the test.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The display named by DISPLAY, with IgnoreXError installed; null without one.
// A virtual display may refuse a connection for a moment while an earlier client
// is being torn down, so a refusal is retried.
inline Display* OpenDisplay() {
    using namespace std::chrono_literals;
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    const auto end = std::chrono::steady_clock::now() + 3s;
    for (;;) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XSetErrorHandler(IgnoreXError);
            return display;
        }
        if (std::chrono::steady_clock::now() >= end) return nullptr;
        std::this_thread::sleep_for(100ms);
    }
}

}  // namespace testsupport

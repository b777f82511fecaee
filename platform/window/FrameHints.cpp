/*
 * Asks the native window system, through SDL's window-manager info, to shape the window's frame
 * and reports what that system provides. On Windows the minimise and maximise boxes are removed
 * from the style. On X11 Motif hints keep only move and close, and the root window's EWMH
 * properties tell whether a manager frames windows and takes frame-extent requests. On Wayland the
 * size is fixed by making the minimum and maximum equal. Each public function returns early, or
 * returns false, when the info can't be had or the subsystem doesn't match.
 */
#include "platform/window/FrameHints.hpp"

#include <SDL.h>
#include <SDL_syswm.h>  // with SDL's X11 support this brings in Xlib

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

// SDL_GetWindowWMInfo requires the caller's SDL version to be set in info first. A null window
// fails without calling SDL.
bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The Motif hints: five longs, of which the flags say which fields count.
constexpr long kHintFunctions = 1L << 0;
constexpr long kHintDecorations = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorationBorder = 1L << 1;
constexpr long kDecorationTitle = 1L << 3;
constexpr long kDecorationMenu = 1L << 4;

// Functions allow move and close only, so resize, minimise and maximise are left out. Decorations
// keep border, title and menu. The last two fields are not flagged and do not count. XFlush sends
// the property at once instead of waiting for the next request.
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
    // Only the root's property is read: a single window id there counts as a running manager, and
    // the check window itself is not consulted.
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
    // A list longer than 1024 atoms is read only as far as its first 1024.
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
#endif

}  // namespace

void AskForCloseOnlyFrame(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info)) return;
#ifdef _WIN32
    if (info.subsystem == SDL_SYSWM_WINDOWS) {
        const HWND handle = info.info.win.window;
        const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
        // Only the minimise and maximise bits are cleared; the rest of the style is kept.
        SetWindowLongPtrW(handle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        // A changed style takes effect once the frame is recomputed.
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) SetMotifHints(info.info.x11.display, info.info.x11.window);
#endif
}

void KeepSizeFixed(SDL_Window* window) {
    SDL_SysWMinfo info;
    // Only Wayland is handled here: the current size becomes both bounds, and other subsystems are
    // left unchanged.
    if (!WindowInfo(window, info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowMaximumSize(window, width, height);
}

bool WindowManagerFramesWindows(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info)) return false;
#ifdef _WIN32
    // On Windows the system always frames windows. Wayland and other subsystems fall through to
    // false.
    if (info.subsystem == SDL_SYSWM_WINDOWS) return true;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return WindowManagerRunning(info.info.x11.display);
#endif
    return false;
}

bool RequestFrameExtents(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        // Both a running manager and its listing of the request are required; otherwise nothing is
        // sent.
        if (!WindowManagerRunning(display) || !WindowManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS")) {
            return false;
        }
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = info.info.x11.window;
        request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        // Following the EWMH convention, the client message goes to the root window with the
        // substructure masks, where the manager listens. A true result means the request was sent,
        // not that extents were received.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
        XFlush(display);
        return true;
    }
#endif
    return false;
}

bool WindowHasAlphaChannel(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!WindowInfo(window, info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes{};
        // A depth of 32 is taken to mean the visual has an alpha channel. A failed attribute query
        // gives false.
        return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 &&
               attributes.depth == 32;
    }
#endif
    return false;
}

}  // namespace platform

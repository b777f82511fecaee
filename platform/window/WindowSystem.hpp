#pragma once
// The parts of the show's window that differ by system: WindowX11.cpp (the Linux
// desktop: X11, and Wayland through SDL), WindowWin32.cpp and WindowWeb.cpp each
// answer them, and the build compiles the one of the system it builds for
// (platform/CMakeLists.txt); Window.cpp holds the rest. Each also defines the
// members of Window that belong to the system (PrepareSystem, MakeGlWindow,
// RemakeThroughGlx).
//
// What the window asks of the desktop's window manager, and what it learns from
// it, is said in the desktop's own terms: window styles on Windows, Motif hints
// and the window manager's check window on X11. The browser has none of these.
#include <string>

struct SDL_Window;

namespace platform {

// A frame with a title, the system menu and a close button, and no minimise or
// maximise button. Windows removes the buttons from the window's style itself; on
// X11 the window manager is asked through the Motif hints (functions: move and
// close; decorations: border, title and menu), which it may honour or not.
void AskForCloseOnlyFrame(SDL_Window* window);

// Tells the desktop again, once the window is shown, that its size is fixed.
// SDL 2.26 tells a Wayland compositor the minimum and maximum size of a window
// that is not resizable only when they are set after the window is shown;
// untold, a tiling compositor stretches the window over its tile and a stacking
// one offers to maximise it. Elsewhere SDL has told it already.
void KeepSizeFixed(SDL_Window* window);

// Whether a window manager frames the windows of this desktop, so that a window's
// frame becomes known once it is shown (on X11 it is unknown before: the manager
// adds the frame when it maps the window). False where there is none, as on a
// bare virtual display.
bool WindowManagerFramesWindows(SDL_Window* window);

// Asks the window manager, before the window is mapped, for the extents of the
// frame it will give it (the desktop convention's _NET_REQUEST_FRAME_EXTENTS), so
// that the window can be placed with its frame and mapped once. False where no
// manager names that request among those it supports; the answer otherwise comes
// as the window's frame extents, which SDL reads as it takes events.
bool RequestFrameExtents(SDL_Window* window);

// The message box of the system, modal to `parent` where there is one;
// ShowMessageBox has written the text on stderr already.
void ShowSystemMessageBox(const std::string& title, const std::string& text, SDL_Window* parent);

}  // namespace platform

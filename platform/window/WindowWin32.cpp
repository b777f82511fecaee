// The window on Windows: the system's own window styles and message box. SDL
// chooses the window's OpenGL itself, and tells the frame before it is shown.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <string>

#include "platform/window/Window.hpp"
#include "platform/window/WindowSystem.hpp"

namespace platform {

namespace {

// The window's own handle; null where SDL has none.
HWND NativeHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) {
        return nullptr;
    }
    return info.info.win.window;
}

std::wstring Widen(const std::string& utf8) {
    std::wstring wide(static_cast<std::size_t>(
                          MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

}  // namespace

void Window::PrepareSystem() {}

bool Window::MakeGlWindow() { return MakeSdlWindow(); }

bool Window::RemakeThroughGlx() { return false; }

void AskForCloseOnlyFrame(SDL_Window* window) {
    const HWND handle = NativeHandle(window);
    if (handle == nullptr) return;
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    // A changed style takes effect once the frame is recomputed.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void KeepSizeFixed(SDL_Window*) {}

bool WindowManagerFramesWindows(SDL_Window* window) { return NativeHandle(window) != nullptr; }

bool RequestFrameExtents(SDL_Window*) { return false; }

void ShowSystemMessageBox(const std::string& title, const std::string& text, SDL_Window* parent) {
    // Modal to the window when there is one, and to the whole program otherwise.
    const HWND owner = NativeHandle(parent);
    MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(),
                MB_OK | MB_ICONERROR | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL));
}

}  // namespace platform

// The window in the web page: the page's canvas, which has no frame and no
// window manager, and the page's own place for a message.
#include <SDL.h>
#include <emscripten.h>

#include <string>

#include "platform/window/Window.hpp"
#include "platform/window/WindowSystem.hpp"

namespace platform {

void Window::PrepareSystem() {}

bool Window::MakeGlWindow() { return MakeSdlWindow(); }

bool Window::RemakeThroughGlx() { return false; }

void AskForCloseOnlyFrame(SDL_Window*) {}

void KeepSizeFixed(SDL_Window*) {}

bool WindowManagerFramesWindows(SDL_Window*) { return false; }

bool RequestFrameExtents(SDL_Window*) { return false; }

void ShowSystemMessageBox(const std::string& title, const std::string& text, SDL_Window*) {
    // The page shows the text in place of the show; a browser's modal alert
    // would hold up the page. Without the page's handler the line on stderr stands.
    EM_ASM(
        {
            if (Module['showMessage']) Module['showMessage'](UTF8ToString($0), UTF8ToString($1));
        },
        title.c_str(), text.c_str());
}

}  // namespace platform

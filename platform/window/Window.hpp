#pragma once
// The show's one window on SDL2: fixed size, a close button only, an OpenGL
// drawable. The placement rule is a pure function so that tests can check it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Types.hpp"

struct SDL_Window;

namespace platform {

// The desktop's usable area (screen minus task bars and docks).
struct WorkArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// left := L + (W − w) div 2 when W ≥ w, else 0; the same for top. Division rounds down.
IntPoint CentreInWorkArea(const WorkArea& area, IntSize outer);

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Begins what Create needs and can start early: the process environment SDL's
    // video reads, and on X11 the loading of the OpenGL driver on a thread of its
    // own. Call it before the program starts threads of its own; Create calls it
    // when nobody did.
    void Prepare();
    // Creates the window hidden, with an OpenGL 3.3 core drawable and a frame with
    // a close button only; false on failure, with Error() telling why. Where SDL's
    // video finds no display a person looks at (it would run on its offscreen
    // driver), no window is made and DisplayMissing() is true.
    [[nodiscard]] bool Create(IntSize clientSize, const std::string& caption);
    const std::string& Error() const { return error_; }
    bool DisplayMissing() const { return displayMissing_; }
    // Shows the window. A window centred while its frame was unknown is centred
    // again, once, with the frame the window manager gave it.
    void Show();
    // The picture of the window in task bars and window lists: `size` pixels of
    // RGBA, rows top to bottom. Kept for a window made again (RemakeThroughGlx).
    void SetIcon(IntSize size, std::span<const std::uint8_t> rgba);
    void Close();  // asks the loop to end, as the close button does

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    IntSize ClientSize() const;
    IntSize OuterSize() const;  // frame included, where the desktop tells it
    void SetPosition(IntPoint outerTopLeft);
    IntPoint Position() const;  // outer top-left, frame included where known
    // Centres the window, frame included, in the work area of its display
    // (CentreInWorkArea). On X11 the frame is added when the window is mapped: a
    // hidden window asks the window manager for its extents first, and where the
    // manager does not tell them in time, Show() centres once more with the frame.
    void CentreOnDesktop();
    // The usable area of the display the window is on (the first display before
    // the window exists).
    WorkArea DesktopWorkArea() const;

    SDL_Window* Handle() const { return window_; }
    // Whether the window's OpenGL goes through EGL on X11 (rather than GLX).
    bool GlThroughX11Egl() const { return glThroughX11Egl_; }
    // Makes the window again with its OpenGL through GLX, as it was (caption, size,
    // place, hidden or shown, frame hints, icon), for a device that EGL cannot
    // serve. False where the window's OpenGL is not EGL's, the user chose EGL in
    // the environment, or the new window cannot be made (Error() tells; the
    // window is then gone).
    [[nodiscard]] bool RemakeThroughGlx();
    // SDL's id of the window, for matching its events; 0 before Create. Read by
    // the tests only, as are Caption and Position.
    std::uint32_t Id() const;

private:
    struct Borders {
        std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    };
    Borders FrameBorders() const;
    bool FrameKnown() const;
    // Takes events until the frame is known or `limitMs` have passed.
    bool AwaitFrame(std::uint64_t limitMs) const;
    // SDL's window of the client size, hidden, with the frame hints and icon.
    bool MakeSdlWindow();
    // False, with the reason in error_, where SDL's video shows nothing to a person.
    bool CheckDisplay();
    void ApplyIcon();
    // The system's part of Prepare (WindowSystem.hpp): on X11 what SDL's video
    // reads from the environment, and the GL driver's loading on driverLoad_.
    void PrepareSystem();
    // MakeSdlWindow, on X11 with the window's OpenGL through EGL where EGL gives
    // the window GLX would, else through GLX; sets glThroughX11Egl_.
    bool MakeGlWindow();

    SDL_Window* window_ = nullptr;
    bool centreWhenFramed_ = false;  // centred without its frame; Show() centres again
    bool centred_ = false;           // placed by CentreOnDesktop (else by SetPosition, or not at all)
    std::optional<IntPoint> placedAt_;
    bool videoStarted_ = false;  // this window holds one reference on SDL's video subsystem
    bool prepared_ = false;
    bool glThroughX11Egl_ = false;
    bool displayMissing_ = false;
    std::thread driverLoad_;  // loads the OpenGL driver ahead of Create; joined by Create
    std::string caption_;
    IntSize clientSize_{};
    std::string error_;
    IntSize iconSize_{};
    std::vector<std::uint8_t> icon_;  // RGBA
};

// Modal message box; parent may be null. The text also goes to stderr, so it is
// seen where no desktop can show the box.
void ShowMessageBox(const std::string& title, const std::string& text, const Window* parent);

}  // namespace platform

#pragma once
// The application object and its main loop. One pass of the loop takes every
// pending SDL event, runs the frame timer's idle pass and then fires the window
// timers that are due, all on the main thread. While the frame timer is enabled
// the loop never waits for events; otherwise it waits for one with a short
// timeout. The loop ends when the window is closed or Terminate() is asked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/FrameTimer.hpp"
#include "platform/window/WindowTimer.hpp"

union SDL_Event;

namespace platform {

class Application {
public:
    // Starts SDL's timer and event subsystems.
    Application();
    // Stops SDL.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    bool Initialized() const { return initialized_; }

    // Also given to SDL as the application name (sound servers show it).
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // The process-wide frame timer; disabled until someone enables it.
    FrameTimer& Timer() { return timer_; }

    // The timer stays registered until removed; its owner removes it before it dies.
    void AddTimer(WindowTimer& timer);
    void RemoveTimer(WindowTimer& timer);

    // Called when the window's client area changes size (and when it is shown).
    void SetResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }

    // One pass of the loop; false once the loop should end.
    bool Step();
    // Runs passes until the window is closed or Terminate() is asked.
    void Run();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Fires the registered timers due at `nowMs`; the loop calls it with SDL's clock.
    void DispatchTimers(std::uint64_t nowMs);

private:
    void Handle(const SDL_Event& event);

    bool initialized_ = false;
    bool terminated_ = false;
    std::string title_;
    FrameTimer timer_;
    std::vector<WindowTimer*> timers_;
    std::function<void()> onResize_;
};

}  // namespace platform

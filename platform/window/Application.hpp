#pragma once
// The application object and its main loop. One pass of the loop takes every
// pending SDL event, runs the frame timer's idle pass and then fires the window
// timers that are due, all on the main thread. While the frame timer is enabled
// the loop never waits for events; otherwise it waits for one with a short
// timeout. The loop ends when the window is closed or Terminate() is asked.
//
// In the browser the loop must never block: Run() hands the passes to the
// browser's animation frames and never returns (the caller's stack stays as it
// is, so what it holds lives on), and the timers are polled between frames too.
// When the page's address asks for a tick, the application runs on the fixed
// clock (FixedClock.hpp) and ends its animation frames once that tick's frame
// is drawn. While the page is hidden the show and its music pause together.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/FixedClock.hpp"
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

    // Read by the tests only, as are Terminated and FixedFrame.
    bool Initialized() const { return initialized_; }

    // Also given to SDL as the application name (sound servers show it).
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // The process-wide frame timer; disabled until someone enables it.
    FrameTimer& Timer() { return timer_; }
    const FrameTimer& Timer() const { return timer_; }

    // The timer stays registered until removed; its owner removes it before it dies.
    void AddTimer(WindowTimer& timer);
    void RemoveTimer(WindowTimer& timer);

    // Called when the window's client area changes size (and when it is shown).
    void SetResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }

    // One pass of the loop; false once the loop should end.
    bool Step();
    // Runs passes until the window is closed, Terminate() is asked or the
    // program is interrupted (platform/system/Interrupts.hpp).
    void Run();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Fires the registered timers due at `nowMs`; the loop calls it with SDL's clock.
    void DispatchTimers(std::uint64_t nowMs);

    // Runs the loop on the fixed clock until the frame of tick `stopTick` is
    // drawn; after that a pass only takes events. Before the form is created.
    void UseFixedClock(std::int64_t stopTick);
    bool OnFixedClock() const { return stopTick_ >= 0; }
    // Frames drawn on the fixed clock so far.
    std::int64_t FixedFrame() const { return fixedClock_.Frames(); }
    // The frame of the stop tick is drawn: nothing is left to do but events.
    bool FixedClockStopped() const { return OnFixedClock() && fixedClock_.Frames() > stopTick_; }

    // The page hidden (another tab in front, the browser minimised): passes
    // draw no frame and fire no timer, and the sound devices pause, so the show
    // and its music stop together. Shown again, both go on where they stopped:
    // the hidden time is not a stall for the frame timer to catch up on. The
    // browser reports the page's visibility; elsewhere nobody calls this.
    void SetPageHidden(bool hidden);
    bool PageHidden() const { return pageHidden_; }

private:
    void Handle(const SDL_Event& event);
    // One frame on the fixed clock: draw, one tick, the frame's music and timers.
    void FixedPass();
    // The system's parts, in ApplicationDesktop.cpp or ApplicationWeb.cpp
    // (whichever the build compiles), besides Run. A desktop pass waits a little
    // for an event while no frames are drawn; a pass the browser runs never
    // waits.
    void AwaitEventWhileIdle();
    // The browser's animation frames stop while the page is hidden.
    void SetLoopPaused(bool paused);
    // Tells the page that the fixed clock stopped (the browser only).
    void ReportFixedClockStopped();

    bool initialized_ = false;
    bool terminated_ = false;
    std::string title_;
    FrameTimer timer_;
    std::vector<WindowTimer*> timers_;
    std::function<void()> onResize_;
    std::int64_t stopTick_ = -1;
    FixedClock fixedClock_;
    bool pageHidden_ = false;
};

}  // namespace platform

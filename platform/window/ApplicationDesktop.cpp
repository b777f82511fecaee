// The loop on the desktop: Run takes passes until the loop ends, and a pass
// waits a little for an event while no frames are drawn.
#include <SDL.h>

#include "platform/system/Interrupts.hpp"
#include "platform/window/Application.hpp"

namespace platform {

namespace {

// How long a pass waits for an event while no frames are being drawn.
constexpr int kIdleWaitMs = 5;

}  // namespace

void Application::AwaitEventWhileIdle() {
    SDL_Event event;
    if (!timer_.Enabled() && SDL_WaitEventTimeout(&event, kIdleWaitMs) == 1) Handle(event);
}

void Application::SetLoopPaused(bool) {}

void Application::ReportFixedClockStopped() {}

void Application::Run() {
    SetInterruptPolled(true);
    while (Step()) {
    }
    SetInterruptPolled(false);
}

}  // namespace platform

// The loop as every system runs it; how the system runs the passes is in
// ApplicationDesktop.cpp and ApplicationWeb.cpp.
#include "platform/window/Application.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/system/Interrupts.hpp"

namespace platform {

// Video is started by the window, which names the application first; the loop
// and its timers need only events. A page asking for a tick runs on the fixed
// clock from the start.
Application::Application() {
    initialized_ = SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
    if (const std::optional<std::int64_t> tick = RequestedStopTick()) UseFixedClock(*tick);
}

Application::~Application() {
    if (OnFixedClock()) SetFixedClockRunning(false);
    SDL_Quit();
}

void Application::SetTitle(const std::string& title) {
    title_ = title;
    SDL_SetHint(SDL_HINT_APP_NAME, title_.c_str());
}

void Application::AddTimer(WindowTimer& timer) {
    if (std::find(timers_.begin(), timers_.end(), &timer) == timers_.end()) timers_.push_back(&timer);
}

void Application::RemoveTimer(WindowTimer& timer) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), &timer), timers_.end());
}

void Application::UseFixedClock(std::int64_t stopTick) {
    stopTick_ = std::max<std::int64_t>(stopTick, 0);
    fixedClock_ = FixedClock{};
    timer_.SetFixedStep(true);
    SetFixedClockRunning(true);
}

void Application::SetPageHidden(bool hidden) {
    if (hidden == pageHidden_) return;
    pageHidden_ = hidden;
    AudioEngine::PauseOutputs(hidden);
    if (!hidden) timer_.Resume();
    SetLoopPaused(hidden);
}

void Application::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: terminated_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                terminated_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_SHOWN) {
                if (onResize_) onResize_();
            }
            break;
        default: break;
    }
}

bool Application::Step() {
    if (terminated_) return false;
    AwaitEventWhileIdle();
    SDL_Event event;
    while (!terminated_ && SDL_PollEvent(&event) == 1) Handle(event);
    // SIGINT or SIGTERM: the loop ends as it does for a closed window.
    if (InterruptSignal() != 0) terminated_ = true;
    if (terminated_) return false;
    if (pageHidden_) return true;

    if (OnFixedClock()) {
        FixedPass();
        return !terminated_;
    }
    if (timer_.Enabled()) timer_.Idle();
    if (!terminated_) DispatchTimers(SDL_GetTicks64());
    return !terminated_;
}

void Application::FixedPass() {
    const std::int64_t frame = fixedClock_.Frames();
    if (frame > stopTick_) return;
    // The frame timer draws and runs the tick; the music's samples are not played.
    FixedClock::Frame events;
    events.DrawAndTick = [this] {
        if (timer_.Enabled()) timer_.Idle();
    };
    events.Mix = [](std::size_t samples) { MixFixedClockAudio(samples); };
    events.PollTimers = [this](std::uint64_t nowMs) {
        if (!terminated_) DispatchTimers(nowMs);
    };
    fixedClock_.Play(events);
    if (frame == stopTick_) ReportFixedClockStopped();
}

void Application::DispatchTimers(std::uint64_t nowMs) {
    // By index: a handler may add or remove timers (one may then wait a pass).
    for (std::size_t i = 0; i < timers_.size(); ++i) timers_[i]->Poll(nowMs);
}

}  // namespace platform

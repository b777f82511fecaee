#include "platform/window/Application.hpp"

#include <SDL.h>

#include <algorithm>

namespace platform {

namespace {
// How long a pass waits for an event while no frames are being drawn.
constexpr int kIdleWaitMs = 5;
}

// Video is started by the window, which names the application first; the loop
// and its timers need only events.
Application::Application() { initialized_ = SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0; }

Application::~Application() { SDL_Quit(); }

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

void Application::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            terminated_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                terminated_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_SHOWN) {
                if (onResize_) onResize_();
            }
            break;
        default:
            break;
    }
}

bool Application::Step() {
    if (terminated_) return false;
    SDL_Event event;
    if (!timer_.Enabled() && SDL_WaitEventTimeout(&event, kIdleWaitMs) == 1) Handle(event);
    while (!terminated_ && SDL_PollEvent(&event) == 1) Handle(event);
    if (terminated_) return false;

    if (timer_.Enabled()) timer_.Idle();
    if (!terminated_) DispatchTimers(SDL_GetTicks64());
    return !terminated_;
}

void Application::Run() {
    while (Step()) {
    }
}

void Application::DispatchTimers(std::uint64_t nowMs) {
    // By index: a handler may add or remove timers (one may then wait a pass).
    for (std::size_t i = 0; i < timers_.size(); ++i) timers_[i]->Poll(nowMs);
}

}  // namespace platform

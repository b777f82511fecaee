#include "platform/window/Application.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/system/Interrupts.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#endif

namespace platform {

namespace {
#ifndef __EMSCRIPTEN__
// How long a pass waits for an event while no frames are being drawn.
constexpr int kIdleWaitMs = 5;
#endif

#ifdef __EMSCRIPTEN__
// Between two animation frames the timers are polled this often, as the
// desktop loop polls them between its frames.
constexpr double kTimerPollMs = 4.0;
// On the fixed clock one animation frame runs passes for about this long, so
// that a far tick is reached soon while the page stays responsive.
constexpr Uint64 kFixedPassBudgetMs = 40;

// The browser's side of the loop: its animation frames and the timers' interval.
enum class BrowserLoop { NotStarted, Running, Paused, Ended };
BrowserLoop g_loop = BrowserLoop::NotStarted;
long g_timerInterval = 0;

void PollTimers(void* application) { static_cast<Application*>(application)->DispatchTimers(SDL_GetTicks64()); }

void StartTimerPolls(Application& application) {
    if (g_timerInterval == 0 && !application.OnFixedClock()) {
        g_timerInterval = emscripten_set_interval(PollTimers, kTimerPollMs, &application);
    }
}

void StopTimerPolls() {
    if (g_timerInterval != 0) emscripten_clear_interval(g_timerInterval);
    g_timerInterval = 0;
}

void PauseBrowserLoop() {
    if (g_loop != BrowserLoop::Running) return;
    StopTimerPolls();
    emscripten_pause_main_loop();
    g_loop = BrowserLoop::Paused;
}

void ResumeBrowserLoop(Application& application) {
    if (g_loop == BrowserLoop::Paused) {
        g_loop = BrowserLoop::Running;
        emscripten_resume_main_loop();
    }
    if (g_loop == BrowserLoop::Running) StartTimerPolls(application);
}

void AnimationFrame(void* self) {
    Application& application = *static_cast<Application*>(self);
    // Hidden before the loop began: the frames wait until the page is shown.
    if (application.PageHidden()) {
        PauseBrowserLoop();
        return;
    }
    bool going = application.Step();
    if (application.OnFixedClock()) {
        const Uint64 start = SDL_GetTicks64();
        while (going && !application.FixedClockStopped() && SDL_GetTicks64() - start < kFixedPassBudgetMs) {
            going = application.Step();
        }
    }
    // The stop tick's frame stays in the back buffer, readable; no animation
    // frame is asked for after it.
    if (!going || application.FixedClockStopped()) {
        StopTimerPolls();
        emscripten_cancel_main_loop();
        g_loop = BrowserLoop::Ended;
    }
}

// The application whose loop the browser runs, for the page's script.
Application* g_browserApplication = nullptr;

EM_BOOL VisibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    static_cast<Application*>(self)->SetPageHidden(event->hidden != 0);
    return EM_FALSE;
}
#endif
}  // namespace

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
#ifdef __EMSCRIPTEN__
    if (hidden) {
        PauseBrowserLoop();
    } else {
        ResumeBrowserLoop(*this);
    }
#endif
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
    SDL_Event event;
#ifndef __EMSCRIPTEN__
    if (!timer_.Enabled() && SDL_WaitEventTimeout(&event, kIdleWaitMs) == 1) Handle(event);
#endif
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

void Application::ReportFixedClockStopped() {
#ifdef __EMSCRIPTEN__
    EM_ASM(
        {
            if (Module['onFixedClockStopped']) Module['onFixedClockStopped']($0);
        },
        static_cast<double>(stopTick_));
#endif
}

#ifdef __EMSCRIPTEN__
void Application::Run() {
    if (terminated_) return;
    emscripten_set_visibilitychange_callback(this, EM_FALSE, VisibilityChanged);
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) {
        SetPageHidden(true);
    }
    g_loop = BrowserLoop::Running;
    g_browserApplication = this;
    if (!pageHidden_) StartTimerPolls(*this);
    // Never returns: the browser calls the passes from here on.
    emscripten_set_main_loop_arg(AnimationFrame, this, 0, 1);
}
#else
void Application::Run() {
    SetInterruptPolled(true);
    while (Step()) {
    }
    SetInterruptPolled(false);
}
#endif

void Application::DispatchTimers(std::uint64_t nowMs) {
    // By index: a handler may add or remove timers (one may then wait a pass).
    for (std::size_t i = 0; i < timers_.size(); ++i) timers_[i]->Poll(nowMs);
}

}  // namespace platform

#ifdef __EMSCRIPTEN__
// For the page's script: frames drawn and ticks run so far by the loop the
// browser runs (0 before it starts).
extern "C" EMSCRIPTEN_KEEPALIVE double qv_frames_drawn() {
    const platform::Application* application = platform::g_browserApplication;
    return application != nullptr ? static_cast<double>(application->Timer().FramesRaised()) : 0.0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double qv_ticks_run() {
    const platform::Application* application = platform::g_browserApplication;
    return application != nullptr ? static_cast<double>(application->Timer().TicksRun()) : 0.0;
}
#endif

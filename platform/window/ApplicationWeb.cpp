// The loop in the web page: the browser runs the passes from its animation
// frames, which must never block, polls the timers between them, and pauses both
// while the page is hidden. The page's script reads the frames and ticks so far.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include "platform/window/Application.hpp"

namespace platform {

namespace {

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
}  // namespace

void Application::AwaitEventWhileIdle() {}

void Application::SetLoopPaused(bool paused) {
    if (paused) {
        PauseBrowserLoop();
    } else {
        ResumeBrowserLoop(*this);
    }
}

void Application::ReportFixedClockStopped() {
    EM_ASM(
        {
            if (Module['onFixedClockStopped']) Module['onFixedClockStopped']($0);
        },
        static_cast<double>(stopTick_));
}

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

}  // namespace platform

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

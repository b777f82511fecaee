#include "platform/window/Application.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/audio/AudioEngine.hpp"
#include "platform/system/Interrupts.hpp"
#include "platform/window/FixedClock.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/eventloop.h>
#endif

namespace platform {

namespace {
#ifndef __EMSCRIPTEN__
// How long a pass waits for an event while no frames are being drawn.
constexpr int kIdleWaitMs = 5;
#endif
constexpr std::int32_t kSamplesPerFixedFrame = AudioEngine::kSampleRate / kFixedFrameRate;
constexpr std::int32_t kSamplesPerMs = AudioEngine::kSampleRate / 1000;
static_assert(kSamplesPerFixedFrame * kFixedFrameRate == AudioEngine::kSampleRate,
              "a fixed frame must be a whole number of samples");
static_assert(kSamplesPerMs * 1000 == AudioEngine::kSampleRate, "a millisecond must be a whole number of samples");

#ifdef __EMSCRIPTEN__
// Between two animation frames the timers are polled this often, as the
// desktop loop polls them between its frames.
constexpr double kTimerPollMs = 4.0;
// On the fixed clock one animation frame runs passes for about this long, so
// that a far tick is reached soon while the page stays responsive.
constexpr Uint64 kFixedPassBudgetMs = 40;
long g_timerInterval = 0;

void PollTimers(void* application) { static_cast<Application*>(application)->DispatchTimers(SDL_GetTicks64()); }

void AnimationFrame(void* self) {
    Application& application = *static_cast<Application*>(self);
    bool going = application.Step();
    if (application.OnFixedClock()) {
        const Uint64 start = SDL_GetTicks64();
        while (going && SDL_GetTicks64() - start < kFixedPassBudgetMs) going = application.Step();
    }
    if (!going) {
        if (g_timerInterval != 0) emscripten_clear_interval(g_timerInterval);
        g_timerInterval = 0;
        emscripten_cancel_main_loop();
    }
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
    fixedFrame_ = 0;
    timer_.SetFixedStep(true);
    SetFixedClockRunning(true);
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

    if (OnFixedClock()) {
        FixedPass();
        return !terminated_;
    }
    if (timer_.Enabled()) timer_.Idle();
    if (!terminated_) DispatchTimers(SDL_GetTicks64());
    return !terminated_;
}

void Application::FixedPass() {
    if (fixedFrame_ > stopTick_) return;
    // The timers start counting where the music starts.
    if (fixedFrame_ == 0) DispatchTimers(0);
    if (timer_.Enabled()) timer_.Idle();
    const std::int64_t frame = fixedFrame_++;
    std::int64_t position = frame * kSamplesPerFixedFrame;
    for (const AudioStep& step : FrameAudioSteps(frame, kSamplesPerFixedFrame, kSamplesPerMs)) {
        MixFixedClockAudio(static_cast<std::size_t>(step.Samples));
        position += step.Samples;
        if (step.EndsPeriod && !terminated_) DispatchTimers(static_cast<std::uint64_t>(position / kSamplesPerMs));
    }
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
    if (!OnFixedClock()) g_timerInterval = emscripten_set_interval(PollTimers, kTimerPollMs, this);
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

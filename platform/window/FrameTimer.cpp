#include "platform/window/FrameTimer.hpp"

#include <SDL.h>

#include <cmath>

#include "platform/core/Numeric.hpp"
#include "platform/core/Target.hpp"

namespace platform {

namespace {
constexpr double kFixedSecond = 1000.0 * static_cast<double>(kFixedOne);
}

std::uint64_t TickPeriodFor(double rate) {
    if (!(rate >= 1.0)) rate = 1.0;
    // At least one fixed-point unit, so that the tick conversion never divides by 0.
    const std::int32_t period = RoundHalfEven(kFixedSecond / rate);
    return period < 1 ? 1 : static_cast<std::uint64_t>(period);
}

std::uint64_t FramePeriodFor(std::int32_t cap) {
    if (cap < 1) cap = 1;
    const std::int32_t period = RoundHalfEven(kFixedSecond / static_cast<double>(cap));
    return period < 1 ? 1 : static_cast<std::uint64_t>(period);
}

std::uint64_t CounterToFixedMs(std::uint64_t counts, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    // Whole seconds and the remainder apart, so that hours of counts cannot overflow.
    const std::uint64_t seconds = counts / frequency;
    const std::uint64_t rest = counts % frequency;
    const std::uint64_t perSecond = 1000 * kFixedOne;
    return seconds * perSecond + rest * perSecond / frequency;
}

std::uint64_t FixedTicksFor(std::uint64_t fixedMs, std::uint64_t tickPeriod) {
    if (tickPeriod == 0) return kMaxTicksPerPass * kFixedOne;
    // Capping first keeps time × 2^20 within 64 bits for stalls of any length.
    if (fixedMs >= kMaxTicksPerPass * tickPeriod) return kMaxTicksPerPass * kFixedOne;
    return fixedMs * kFixedOne / tickPeriod;
}

namespace {

// The browser calls each pass from its animation frames and must never be held up.
void PassPause(std::uint32_t ms) {
#ifdef QV_WEB_PAGE
    static_cast<void>(ms);
#else
    SDL_Delay(ms);
#endif
}

}  // namespace

FrameTimer::FrameTimer()
    : FrameTimer([] { return static_cast<std::uint64_t>(SDL_GetPerformanceCounter()); },
                 static_cast<std::uint64_t>(SDL_GetPerformanceFrequency()), PassPause) {}

FrameTimer::FrameTimer(Clock clock, std::uint64_t frequency, Sleep sleep)
    : clock_(std::move(clock)), frequency_(frequency), sleep_(std::move(sleep)), tickPeriod_(TickPeriodFor(rate_)),
      framePeriod_(FramePeriodFor(cap_)), previous_(clock_()) {}

void FrameTimer::SetRate(double ticksPerSecond) {
    rate_ = ticksPerSecond >= 1.0 ? ticksPerSecond : 1.0;
    tickPeriod_ = TickPeriodFor(rate_);
}

void FrameTimer::SetMaxFrameRate(std::int32_t framesPerSecond) {
    cap_ = framesPerSecond >= 1 ? framesPerSecond : 1;
    framePeriod_ = FramePeriodFor(cap_);
}

void FrameTimer::SetEnabled(bool enabled) {
    if (enabled && !enabled_) processed_ = false;
    enabled_ = enabled;
}

void FrameTimer::Resume() { previous_ = clock_(); }

void FrameTimer::Idle() {
    if (fixedStep_) {
        if (!enabled_) return;
        accumulator_ += kFixedOne;
        processed_ = false;
        RaiseFrame();
        return;
    }
    const std::uint64_t now = clock_();
    // A clock that steps backwards counts as no time passed.
    const std::uint64_t elapsed = now >= previous_ ? CounterToFixedMs(now - previous_, frequency_) : 0;
    previous_ = now;

    if (!enabled_) {
        sleep_(5);
        return;
    }
    if (elapsed < framePeriod_) {
        sleep_(static_cast<std::uint32_t>((framePeriod_ - elapsed) >> 20));
    }

    const std::uint64_t ticks = FixedTicksFor(elapsed, tickPeriod_);
    if (processed_) {
        accumulator_ += ticks;
        processed_ = false;
    }

    fpsTime_ += elapsed;
    ++fpsFrames_;
    if (fpsTime_ >= 1000 * kFixedOne) {
        frameRate_ = fpsFrames_;
        fpsFrames_ = 0;
        fpsTime_ %= 1000 * kFixedOne;
    }

    RaiseFrame();
}

void FrameTimer::RaiseFrame() {
    if (!onTimer_) return;
    ++framesRaised_;
    onTimer_();
}

void FrameTimer::Process() {
    processed_ = true;
    if (accumulator_ >= kFixedOne && onProcess_) {
        const std::uint64_t whole = accumulator_ >> 20;
        // The handler may call Process() again; the fraction is kept first so that
        // such a call finds no tick to run twice.
        accumulator_ &= kFixedMask;
        for (std::uint64_t i = 0; i < whole; ++i) {
            ++ticksRun_;
            onProcess_();
        }
        return;
    }
    accumulator_ &= kFixedMask;
}

}  // namespace platform

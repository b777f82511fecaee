#pragma once
// The frame timer: renders frames as often as the cap allows and raises the
// process event at a fixed rate, independently of the frame rate.
//
// Times are milliseconds in fixed point with 20 fractional bits. Each idle pass
// measures the time since the previous pass, turns it into ticks (at most 32)
// and raises the frame event; the frame handler calls Process(), which raises the
// process event once per whole tick due and keeps the fraction. Ticks measured
// before Process() has run since the previous pass are dropped, so the first
// pass after enabling adds nothing.
//
// The clock and the sleep come from outside, so tests drive the timer with a
// fake clock; the default ones use SDL's high-resolution counter and SDL_Delay
// (in the browser, which paces the frames itself, a pass never sleeps).
//
// On a fixed step every pass adds exactly one tick and reads no clock: frame k
// then shows the state after k ticks, as the recorder draws it.
#include <cstdint>
#include <functional>

namespace platform {

// One fixed-point millisecond.
inline constexpr std::uint64_t kFixedOne = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kFixedMask = kFixedOne - 1;
inline constexpr std::uint64_t kMaxTicksPerPass = 32;

// round(1000 × 2^20 / rate); rates below 1 (and NaN) count as 1.
std::uint64_t TickPeriodFor(double rate);
// round(1000 × 2^20 / cap); caps below 1 count as 1.
std::uint64_t FramePeriodFor(std::int32_t cap);
// Counter ticks of a clock running at `frequency` per second, in fixed-point ms.
std::uint64_t CounterToFixedMs(std::uint64_t counts, std::uint64_t frequency);
// time × 2^20 / period, capped at 32 whole ticks.
std::uint64_t FixedTicksFor(std::uint64_t fixedMs, std::uint64_t tickPeriod);

class FrameTimer {
public:
    using Clock = std::function<std::uint64_t()>;  // a counter value
    using Sleep = std::function<void(std::uint32_t ms)>;
    using Event = std::function<void()>;

    // The SDL performance counter and SDL_Delay.
    FrameTimer();
    // `frequency`: counts per second of `clock`.
    FrameTimer(Clock clock, std::uint64_t frequency, Sleep sleep);

    void SetRate(double ticksPerSecond);
    double Rate() const { return rate_; }
    void SetMaxFrameRate(std::int32_t framesPerSecond);
    std::int32_t MaxFrameRate() const { return cap_; }
    // The periods the rate and the cap come to; like Rate, MaxFrameRate and
    // Accumulator, read by the tests only.
    std::uint64_t TickPeriod() const { return tickPeriod_; }
    std::uint64_t MinFramePeriod() const { return framePeriod_; }

    void SetFixedStep(bool fixed) { fixedStep_ = fixed; }

    // Enabling clears the mark of a process call, so the first pass adds no tick.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // Restarts the measurement from now: the time since the previous pass (a
    // pause the loop took on purpose, not a stall) adds no ticks. The fraction
    // in the accumulator stays.
    void Resume();

    void SetOnTimer(Event onTimer) { onTimer_ = std::move(onTimer); }
    void SetOnProcess(Event onProcess) { onProcess_ = std::move(onProcess); }

    // One pass of the application's idle processing.
    void Idle();
    // Raises the process event once per whole tick due; keeps the fraction.
    void Process();

    // Whole ticks plus fraction waiting in the accumulator, fixed point.
    std::uint64_t Accumulator() const { return accumulator_; }
    // Frames raised during the last whole second of measured time.
    std::int32_t FrameRate() const { return frameRate_; }
    // Frame events raised and process events raised (ticks run) since the start.
    std::uint64_t FramesRaised() const { return framesRaised_; }
    std::uint64_t TicksRun() const { return ticksRun_; }

private:
    void RaiseFrame();

    Clock clock_;
    std::uint64_t frequency_;
    Sleep sleep_;
    Event onTimer_;
    Event onProcess_;

    double rate_ = 60.0;
    std::int32_t cap_ = 4000;
    std::uint64_t tickPeriod_;
    std::uint64_t framePeriod_;

    bool enabled_ = false;
    bool fixedStep_ = false;
    bool processed_ = false;
    std::uint64_t previous_;
    std::uint64_t accumulator_ = 0;

    std::uint64_t fpsTime_ = 0;
    std::int32_t fpsFrames_ = 0;
    std::int32_t frameRate_ = 0;
    std::uint64_t framesRaised_ = 0;
    std::uint64_t ticksRun_ = 0;
};

}  // namespace platform

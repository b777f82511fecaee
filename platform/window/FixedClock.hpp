#pragma once
// The fixed clock: the show played so that every run draws the same frames and
// mixes the same samples. A frame on it draws the picture (the state after the
// ticks run so far) and runs one tick; then the frame's music (1/60 s) is mixed
// without a sound device, a timer period (a millisecond, unless the clock is
// given a longer one) at a time, and the window timers are polled each time the
// music reaches the end of a period, after the samples up to that instant are
// mixed. The recorder plays every frame on it; the web page runs on it when its
// address asks for a tick (?tick=N) and stops once frame N is drawn; elsewhere
// the show never does.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/audio/AudioEngine.hpp"

namespace platform {

inline constexpr std::int32_t kFixedFrameRate = 60;

// One stretch of a frame's samples, and whether it ends on a whole period.
struct AudioStep {
    std::int32_t Samples = 0;
    bool EndsPeriod = false;
};
// The stretches of frame `frame`'s `samplesPerFrame` samples, split at each
// multiple of `samplesPerPeriod` counted from the first sample of frame 0; a
// multiple that falls on the frame's end ends its last stretch. Both counts
// must be at least 1.
std::vector<AudioStep> FrameAudioSteps(std::int64_t frame, std::int32_t samplesPerFrame, std::int32_t samplesPerPeriod);

class FixedClock {
public:
    // A frame's music and a millisecond, in samples at the engine's rate.
    static constexpr std::int32_t kSamplesPerFrame = AudioEngine::kSampleRate / kFixedFrameRate;
    static constexpr std::int32_t kSamplesPerMs = AudioEngine::kSampleRate / 1000;

    // The timers are polled every `timerPeriodMs` (at least 1) of the music's
    // time, and the music is mixed in stretches that end there. A decoder's
    // samples differ in the last bit with the stretches it is asked for, so a
    // caller whose samples must stay as they were keeps its period; a longer
    // period suits only timers that all run at multiples of it.
    explicit FixedClock(std::int32_t timerPeriodMs = 1);

    // What a frame runs; the clock calls them in this order.
    struct Frame {
        // Draws the frame and runs one tick.
        std::function<void()> DrawAndTick;
        // Mixes the next `samples` sample frames of the music.
        std::function<void(std::size_t samples)> Mix;
        // Polls the window timers at `nowMs` of the music's time. The first
        // frame polls them at 0 before it draws: the timers count from where
        // the music starts.
        std::function<void(std::uint64_t nowMs)> PollTimers;
    };

    // Plays frame Frames() and counts it.
    void Play(const Frame& frame);
    // Frames played so far, which are also the ticks run.
    std::int64_t Frames() const { return frames_; }

private:
    std::int32_t samplesPerPeriod_;
    std::int64_t frames_ = 0;
};

// "795" -> 795: a tick as the page's address gives it, decimal digits only, at
// most kLastStopTick; anything else is no tick.
inline constexpr std::int64_t kLastStopTick = 10'000'000;
std::optional<std::int64_t> ParseStopTick(std::string_view text);

// The tick the page's address asks to stop on; never one outside the browser.
std::optional<std::int64_t> RequestedStopTick();

// Whether this process runs on the fixed clock; the application decides once,
// before anything opens a sound device.
bool FixedClockRunning();
void SetFixedClockRunning(bool running);

// Engines that would have played on a device follow the fixed clock instead:
// the application mixes their music frame by frame.
void AttachToFixedClock(AudioEngine& engine);
void DetachFromFixedClock(AudioEngine& engine);
// Mixes `samples` frames of every attached engine (the samples are not played).
void MixFixedClockAudio(std::size_t samples);

}  // namespace platform

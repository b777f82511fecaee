#pragma once
// The fixed clock: the show played as the recorder plays it, so that every run
// draws the same frames. Each pass of the loop draws one frame and runs one
// tick; then the music of that frame (1/60 s) is mixed without a sound device,
// a millisecond at a time, and the window timers are polled at each whole
// millisecond the music reaches. The web page runs on it when its address asks
// for a tick (?tick=N) and stops once frame N is drawn; elsewhere the show
// never does.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class AudioEngine;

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

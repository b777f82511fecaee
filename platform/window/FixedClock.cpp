/*
 * Plays the fixed clock one frame at a time. FrameAudioSteps cuts a frame's samples at the
 * timer-period marks, and Play walks those stretches, calling Mix for each one and PollTimers at
 * each mark. The stop tick parser, the process-wide running flag and the list of attached engines
 * sit beside the clock, and MixFixedClockAudio renders each listed engine offline.
 */
#include "platform/window/FixedClock.hpp"

#include <algorithm>
#include <charconv>

#include "platform/audio/AudioEngine.hpp"
#include "platform/core/Target.hpp"

#ifdef QV_WEB_PAGE
#include <emscripten.h>
#endif

namespace platform {

namespace {

// The list holds raw pointers it does not own, so an engine stays in it until DetachFromFixedClock
// removes it.
bool g_running = false;
std::vector<AudioEngine*> g_engines;

}  // namespace

std::vector<AudioStep> FrameAudioSteps(std::int64_t frame, std::int32_t samplesPerFrame,
                                       std::int32_t samplesPerPeriod) {
    std::vector<AudioStep> steps;
    if (samplesPerFrame < 1 || samplesPerPeriod < 1) return steps;
    // Worked with 800 samples a frame and 48 a period, frame 1 covers 800..1600. The first mark is
    // (800/48+1)*48 = 816, giving a 16-sample period-ending step, then 32 steps of 48 up to 1584,
    // then a trailing 16 that ends no period.
    const std::int64_t begin = frame * samplesPerFrame;
    const std::int64_t end = begin + samplesPerFrame;
    std::int64_t position = begin;
    // The first multiple of the period after the frame's first sample.
    for (std::int64_t mark = (begin / samplesPerPeriod + 1) * samplesPerPeriod; mark <= end; mark += samplesPerPeriod) {
        steps.push_back(AudioStep{static_cast<std::int32_t>(mark - position), true});
        position = mark;
    }
    if (position < end) steps.push_back(AudioStep{static_cast<std::int32_t>(end - position), false});
    return steps;
}

static_assert(FixedClock::kSamplesPerFrame * kFixedFrameRate == AudioEngine::kSampleRate,
              "a fixed frame must be a whole number of samples");
static_assert(FixedClock::kSamplesPerMs * 1000 == AudioEngine::kSampleRate,
              "a millisecond must be a whole number of samples");

FixedClock::FixedClock(std::int32_t timerPeriodMs) : samplesPerPeriod_(std::max(timerPeriodMs, 1) * kSamplesPerMs) {}

void FixedClock::Play(const Frame& frame) {
    // Polling at 0 before the first draw lets the timers start counting where the music starts.
    if (frames_ == 0) frame.PollTimers(0);
    frame.DrawAndTick();
    // The frame is counted before its samples are mixed, so a second Play always moves on to the
    // next frame.
    const std::int64_t played = frames_++;
    std::int64_t position = played * kSamplesPerFrame;
    for (const AudioStep& step : FrameAudioSteps(played, kSamplesPerFrame, samplesPerPeriod_)) {
        frame.Mix(static_cast<std::size_t>(step.Samples));
        position += step.Samples;
        // Each mark is a multiple of samplesPerPeriod_, which is a multiple of kSamplesPerMs, so
        // this division is exact.
        if (step.EndsPeriod) frame.PollTimers(static_cast<std::uint64_t>(position / kSamplesPerMs));
    }
}

std::optional<std::int64_t> ParseStopTick(std::string_view text) {
    // The digit check rejects signs, spaces and "+", which from_chars would otherwise partly
    // accept or stop on.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t tick = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), tick);
    // A value too large for int64 fails inside from_chars with an error code. A value above
    // kLastStopTick is turned down here.
    if (error != std::errc{} || end != text.data() + text.size() || tick > kLastStopTick) return std::nullopt;
    return tick;
}

std::optional<std::int64_t> RequestedStopTick() {
#ifdef QV_WEB_PAGE
    // The page's address: "?tick=795". The text belongs to emscripten until its next script.
    const char* text = emscripten_run_script_string("new URLSearchParams(location.search).get('tick') || ''");
    return ParseStopTick(text != nullptr ? std::string_view(text) : std::string_view());
#else
    return std::nullopt;
#endif
}

bool FixedClockRunning() { return g_running; }

void SetFixedClockRunning(bool running) { g_running = running; }

void AttachToFixedClock(AudioEngine& engine) {
    // An engine attached twice is listed once, so it is never mixed twice in one frame.
    if (std::find(g_engines.begin(), g_engines.end(), &engine) == g_engines.end()) g_engines.push_back(&engine);
}

void DetachFromFixedClock(AudioEngine& engine) {
    g_engines.erase(std::remove(g_engines.begin(), g_engines.end(), &engine), g_engines.end());
}

void MixFixedClockAudio(std::size_t samples) {
    // Every engine renders into the same buffer, and the buffer is dropped after the loop.
    std::vector<float> discarded(samples * AudioEngine::kOutputChannels);
    for (AudioEngine* engine : g_engines) engine->RenderOffline(discarded.data(), samples);
}

}  // namespace platform

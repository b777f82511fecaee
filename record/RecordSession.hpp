#pragma once
// The show played on the fixed clock (platform/window/FixedClock.hpp), without
// a sound device and, where OpenGL works offscreen, without a window. The form
// is the show's own TForm1, with its start-up, scene, timeline and frame
// composition; the clock decides when each of its events runs:
//
//   frame k (k = 0, 1, ...): the frame is drawn (RenderEvent through the
//   device) showing the state after k ticks; then exactly one ProcessEvent
//   runs (tick k + 1); then the music of [k/60 s, (k+1)/60 s) is mixed
//   offline through the ten equaliser bands, and the peak meter fires each
//   time the music reaches a whole multiple of 16 ms, after the samples up to
//   that instant are mixed.
//
// At 48 kHz a frame is exactly 800 samples and a meter period 768, so every
// run with the same start gives the same frames and the same samples.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.hpp"
#include "platform/window/FixedClock.hpp"
#include "show/ShowGeometry.hpp"

namespace platform {
class Application;
class Window;
}  // namespace platform
class TForm1;

// A recording has one frame per tick.
inline constexpr int RecordFrameRate = ShowTicksPerSecond;
inline constexpr int RecordSampleRate = 48000;

class TRecordSession {
public:
    // The show's media come from `mediaArchive`, or the archive beside the program when none is named.
    explicit TRecordSession(std::filesystem::path mediaArchive = {});
    ~TRecordSession();
    TRecordSession(const TRecordSession&) = delete;
    TRecordSession& operator=(const TRecordSession&) = delete;

    // Resets the show's random generators and runs FormCreate on an offscreen
    // device; where none can be made, on a hidden window. False, with Error()
    // telling why in one line, when neither works or media are missing.
    [[nodiscard]] bool Start();
    const std::string& Error() const { return error_; }
    // "offscreen" or "hidden window", and the GL renderer.
    const std::string& Surface() const { return surface_; }

    // Frames played so far, which is also the ticks run so far.
    std::int64_t Frame() const { return clock_.Frames(); }

    // Plays the current frame on the fixed clock: draws it (as Render), runs one
    // tick, then mixes the frame's music with its meter readings and appends
    // its 800 stereo samples to `audio` (interleaved floats). The back buffer
    // keeps the frame drawn.
    void PlayFrame(bool show, std::vector<float>& audio);
    // Draws the current frame without playing it. With `show` false the frame's
    // content is built (the vector engine spawns and advances its particles
    // while drawing) but not sent to the GPU, for frames nobody looks at.
    void Render(bool show = true);
    // The last frame drawn: the back buffer (ShowBackBufferSize), or scaled to
    // `size` as the window shows it; RGBA rows top to bottom, alpha 255 (the
    // window shows no transparency).
    std::vector<std::uint8_t> BackBuffer() const;
    std::vector<std::uint8_t> ScaledFrame(IntSize size) const;

    TForm1& Form() { return *form_; }  // the tests read the show's state through it

private:
    bool TryStart(platform::Window* window);
    void Stop();

    std::filesystem::path mediaArchive_;
    std::unique_ptr<platform::Application> application_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::string> messages_;
    std::string error_;
    std::string surface_;
    // The meter is the show's one window timer: the clock polls the timers at
    // its period, which fires it where every millisecond would and mixes the
    // music in the stretches between its instants, as recordings always have.
    static constexpr std::int32_t TimerPeriodMs = MeterIntervalMs;
    platform::FixedClock clock_{TimerPeriodMs};
};

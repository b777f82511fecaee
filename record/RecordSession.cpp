/*
 * Builds the show's form to play on the fixed clock with no sound device: an offscreen device is
 * tried first and a hidden window second, each attempt recreating the application and form from
 * the same random state. Stop tears these down, calling FormDestroy before the form is released.
 * PlayFrame gives the clock three callbacks: drawing plus one tick, offline mixing, and the
 * application's timers. BackBuffer and ScaledFrame read the last frame drawn and force its alpha
 * to opaque.
 */
#include "record/RecordSession.hpp"

#include "particles/XParticles.hpp"
#include "platform/audio/AudioEngine.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/Unit1.hpp"

static_assert(platform::AudioEngine::kSampleRate == RecordSampleRate, "the engine mixes at the recorded rate");
static_assert(platform::kFixedFrameRate == RecordFrameRate, "a recording has the fixed clock's frames");

TRecordSession::TRecordSession(std::filesystem::path mediaArchive) : mediaArchive_(std::move(mediaArchive)) {}

TRecordSession::~TRecordSession() { Stop(); }

void TRecordSession::Stop() {
    if (form_) form_->FormDestroy();
    form_.reset();
    window_.reset();
    application_.reset();
}

bool TRecordSession::TryStart(platform::Window* window) {
    // Resetting both generators on each attempt means the hidden-window retry starts from the same
    // random state as the offscreen try, so a run's output does not depend on which surface
    // served.
    ResetRandomInt();
    ResetRandomFloat();
    messages_.clear();
    clock_ = platform::FixedClock{TimerPeriodMs};
    application_ = std::make_unique<platform::Application>();
    const TFormOptions options{window, platform::AudioEngine::Output::None, nullptr, mediaArchive_};
    form_ = std::make_unique<TForm1>(*application_, options,
                                     [this](const std::string& text) { messages_.push_back(text); });
    form_->FormCreate();
    if (!form_->DeviceFailed() && !form_->MediaMissing()) return true;
    error_.clear();
    // The form's messages are joined with single spaces into one line, so messages "A" and "B"
    // give "A B".
    for (const std::string& message : messages_) error_ += (error_.empty() ? "" : " ") + message;
    return false;
}

bool TRecordSession::Start() {
    Stop();
    error_.clear();
    if (TryStart(nullptr)) {
        surface_ = "offscreen, " + form_->Device()->RendererName();
        return true;
    }
    // Media that are missing stay missing on a window.
    if (!form_->DeviceFailed()) {
        Stop();
        return false;
    }
    // The one line names the failure as the show does, then why each surface failed.
    error_ = std::string(TForm1::DeviceFailureText) + " Offscreen: " + form_->DeviceError();
    Stop();
    // Where OpenGL works only on a display, a hidden window serves.
    window_ = std::make_unique<platform::Window>();
    if (!window_->Create(ShowClientSize, "")) {
        Stop();
        error_ += "; no display for a hidden window either.";
        return false;
    }
    // A failing TryStart rebuilds error_ from the form's messages, so the offscreen explanation is
    // saved here to be joined with the window's.
    const std::string offscreenError = error_;
    if (TryStart(window_.get())) {
        surface_ = "hidden window, " + form_->Device()->RendererName();
        return true;
    }
    if (form_->DeviceFailed()) error_ = offscreenError + "; on a hidden window: " + form_->DeviceError();
    Stop();
    return false;
}

void TRecordSession::Render(bool show) {
    TForm1& form = *form_;
    if (show) {
        form.Device()->Render(
            ShowClearColour, [&form] { form.RenderEvent(); }, *form.Canvas());
    } else {
        // The frame is still built, so particles spawn and advance as in a drawn frame; ClearBatch
        // then drops the batch without sending it to the GPU.
        form.RenderEvent();
        form.Canvas()->ClearBatch();
    }
}

namespace {

// The window shows colour only; the alpha the blending left in the back buffer
// is nobody's to see, so frames are handed out opaque.
std::vector<std::uint8_t> Opaque(std::vector<std::uint8_t> rgba) {
    // Starting at index 3 and stepping by 4 touches only each pixel's alpha byte.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

}  // namespace

std::vector<std::uint8_t> TRecordSession::BackBuffer() const { return Opaque(form_->Device()->ReadBackBuffer()); }

std::vector<std::uint8_t> TRecordSession::ScaledFrame(IntSize size) const {
    return Opaque(form_->Device()->ReadBackBufferScaled(size));
}

void TRecordSession::PlayFrame(bool show, std::vector<float>& audio) {
    TForm1& form = *form_;
    platform::AudioEngine* engine = form.Music.AudioSystem.get();
    platform::FixedClock::Frame events;
    events.DrawAndTick = [this, show, &form] {
        Render(show);
        form.ProcessEvent();
    };
    events.Mix = [engine, &audio](std::size_t samples) {
        const std::size_t first = audio.size();
        // The samples are stereo and interleaved: 800 samples append 1600 floats. They are
        // zero-filled, so with no engine the frame is silence.
        audio.resize(first + samples * 2, 0.0f);
        if (engine != nullptr) engine->RenderOffline(audio.data() + first, samples);
    };
    // The form's peak meter is one of the application's window timers.
    events.PollTimers = [this](std::uint64_t nowMs) { application_->DispatchTimers(nowMs); };
    clock_.Play(events);
}

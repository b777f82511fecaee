#pragma once
// The show's one form: start-up, the frame loop's two events, and tear-down.
//
// The form owns its rendering objects (device, canvas, image list, media
// archive), the star field and the scene objects, and releases them in
// FormDestroy's order. The window and the application (with the process-wide
// frame timer) are handed in and outlive the form.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/Music.hpp"
#include "audio/PeakMeter.hpp"
#include "greeting/Greeting.hpp"
#include "platform/audio/AudioEngine.hpp"
#include "platform/core/Types.hpp"
#include "platform/window/Panel.hpp"
#include "platform/window/WindowTimer.hpp"
#include "show/ShowGeometry.hpp"

namespace platform {
class Application;
class Bitmap;
class Canvas;
class Device;
class FontList;
class ImageList;
class MediaArchive;
class Window;
}  // namespace platform

class TMediaReadAhead;
class TStarField;
class TXParticleSystem;
class TVectorParticleEngine;

// Where the form draws and plays. The interactive show has a window and the
// sound device; without a window the device renders offscreen and the client
// area is taken as the design size, and Output::None mixes the music only when
// someone calls the engine's RenderOffline. A read-ahead, when given, has
// decoded the start-up's media on a worker; FormCreate takes what matches the
// records it reads and must outlive FormCreate. The media archive is the one
// beside the program unless another is named.
struct TFormOptions {
    platform::Window* window = nullptr;
    platform::AudioEngine::Output audio = platform::AudioEngine::Output::Device;
    TMediaReadAhead* readAhead = nullptr;
    std::filesystem::path mediaArchive = {};
};

class TForm1 {
public:
    static constexpr const char* DeviceFailureText = "Failed to initialize Asphyre device.";

    // Shows a modal message; by default a message box titled with the application title.
    using MessageHandler = std::function<void(const std::string& text)>;

    TForm1(platform::Application& application, platform::Window& window, MessageHandler showMessage = {});
    TForm1(platform::Application& application, const TFormOptions& options, MessageHandler showMessage = {});
    // Runs FormDestroy when it has not run yet.
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void FormCreate();
    void FormDestroy();
    void FormResize();
    // The device's creation event: reports success and creates nothing.
    void OnDeviceCreate(bool& success);
    // One frame: render into the panel's window, then run the ticks due.
    void TimerEvent();
    // One tick of the show.
    void ProcessEvent();
    // Draws one frame's content; called by the device inside TimerEvent.
    void RenderEvent();
    // The 16 ms peak meter's handler.
    void peaktimerTimer();
    // Builds the scene: the music, five particle systems, the vector engine, the picture.
    void ShowLogo();
    // Releases the logo's particle system; only valid once the main phase has begun.
    // Part of the form's published interface; nothing in the show calls it.
    void HideLogo();
    // Closes the window, which ends the application. Published like HideLogo; no
    // control is bound to it.
    void btnexitClick();

    // True when FormCreate stopped because the device did not initialise;
    // DeviceError() then tells why, in one line (the message itself does not).
    bool DeviceFailed() const { return deviceFailed_; }
    const std::string& DeviceError() const { return deviceError_; }
    // True when FormCreate stopped because records the show cannot do without are
    // missing or damaged; the message it showed names them.
    bool MediaMissing() const { return !missingMedia_.empty(); }
    // Frames drawn so far (TimerEvent calls).
    std::uint64_t FramesDrawn() const { return framesDrawn_; }

    // Rendering objects; null before FormCreate and after FormDestroy. The
    // recorder draws through Device and Canvas; the others are the tests' view.
    platform::Device* Device() const { return device_.get(); }
    platform::Canvas* Canvas() const { return canvas_.get(); }
    platform::ImageList* Images() const { return images_.get(); }
    platform::FontList* Fonts() const { return fonts_.get(); }
    platform::MediaArchive* Archive() const { return archive_.get(); }
    // The greeting played: the archive's, or the show's own when it has none.
    const Greeting& ShownGreeting() const { return greeting_; }
    TStarField* StarField() const { return starField_.get(); }

    // --- the show's state
    std::int32_t TickCount = 0;
    std::int32_t MainPhase = 0;
    std::int32_t LogoAlpha = 0;
    std::int32_t BounceAlpha = 0;
    std::int32_t VectorAlpha = 0;
    std::int32_t LogoTop = 0;
    std::int32_t BounceX = 0;
    std::int32_t BounceOffset = 0;
    // The drift's direction (0 right, 1 left), speed and right bound: the design's
    // state, set at start-up; its speed stays 0, so the emitter never drifts.
    std::int32_t BounceLeftward = 0;
    std::int32_t BounceSpeed = 0;
    std::int32_t BounceRight = 0;
    IntPoint PanelCentre{};
    Point2 ScrollPos{};
    float ScrollStartX = 0.0f;
    std::int32_t ScrollRightward = 0;  // 0: leftward, as a greeting read from the left; 1: rightward
    std::string GreetingText;
    std::array<Colour, 2> TextColours{};  // top, bottom
    std::int32_t FontIndex = -1;
    Point2 RocketPos{};
    float ShotX = 0.0f;
    float ShotEndX = 0.0f;
    float ShotAngle = 0.0f;

    std::unique_ptr<TXParticleSystem> LogoSystem;
    std::unique_ptr<TXParticleSystem> TitleSystem;
    std::unique_ptr<TXParticleSystem> BounceSystem;
    std::unique_ptr<TXParticleSystem> RocketSystem;
    std::unique_ptr<TXParticleSystem> BurstSystem;
    std::unique_ptr<TVectorParticleEngine> VectorEngine;

    // Receives every rendered frame; its design size until FormResize.
    platform::Panel AnimPanel{ShowBackBufferSize.width, ShowBackBufferSize.height};
    platform::WindowTimer peaktimer;

    // The audio state, one per process beside the form, and the meter that reads it.
    // PlaySong, StopSong, SetEqualizer and UpdateAnim are theirs: the form only
    // starts the module and runs the meter.
    TMusic Music;
    TPeakMeter PeakMeter{AnimPanel};

private:
    // The image list's indices of the start-up's images; -1 for one that did not load.
    struct StartupImages {
        std::int32_t particles = -1;
        std::int32_t font = -1;
    };

    // FormCreate's steps, in the order it takes them. The two checks end the
    // start-up (false) after telling the user and asking the application to end.
    void CentreWindowAndSetCaption();
    void CreateRenderingObjects();
    bool InitializeDevice();
    StartupImages AddStartupImages();
    void LoadGreetingFont();
    bool CheckRequiredMedia(const StartupImages& images);
    void OpenAudioEngine();
    void SetUpBouncingEmitter();
    void SetUpScroller();
    void SetUpPhases();
    void CreateStarField();
    void SetUpModelAndPictureState();
    void StartPeakTimer();
    void StartFrameTimer();

    // A particle system of the scene: a pool of ShowSystemCapacity, this form's
    // device, canvas and images, its document from the archive, drawn with
    // particles.image.
    std::unique_ptr<TXParticleSystem> CreateSystem(const char* document);
    // Points the image list and the audio engine at the read-ahead, or back at
    // their own decoders (nullptr).
    void UseReadAhead(TMediaReadAhead* readAhead);
    // Names the records the show cannot do without that did not load.
    std::vector<std::string> FindMissingMedia(std::int32_t particlesImage, std::int32_t fontImage);
    // Reads the greeting's records where the archive has them (greeting.xml, the
    // logo); names each that is there but cannot be used, its cause on stderr.
    std::vector<std::string> ReadGreetingRecords();
    void ReportMissingMedia();
    // The window's client size, or the design size when there is no window.
    IntSize ClientSize() const;

    platform::Application& application_;
    platform::Window* window_;
    platform::AudioEngine::Output audioOutput_;
    TMediaReadAhead* readAhead_;
    MessageHandler showMessage_;
    std::function<void()> render_;

    std::unique_ptr<platform::Device> device_;
    std::unique_ptr<platform::Canvas> canvas_;
    std::unique_ptr<platform::ImageList> images_;
    std::unique_ptr<platform::FontList> fonts_;
    std::unique_ptr<platform::MediaArchive> archive_;
    std::unique_ptr<TStarField> starField_;
    std::u32string greetingWide_;  // GreetingText as the font draws it
    std::filesystem::path mediaArchive_;
    // The archive's greeting and logo, or the compiled-in ones when it has none.
    Greeting greeting_ = DefaultGreeting();
    std::unique_ptr<platform::Bitmap> logo_;

    bool created_ = false;
    bool destroyed_ = false;
    bool deviceFailed_ = false;
    std::string deviceError_;
    std::vector<std::string> missingMedia_;
    std::uint64_t framesDrawn_ = 0;
};

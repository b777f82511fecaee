#include "show/Unit1.hpp"

#include <cstdio>
#include <exception>

#include "platform/core/Random.hpp"

#include "greeting/GreetingRecord.hpp"
#include "greeting/Lettering.hpp"
#include "particles/XParticles.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/graphics/RotatedImage.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/system/StartupTrace.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/FixedClock.hpp"
#include "platform/window/Window.hpp"
#include "show/LogoBitmap.hpp"
#include "show/MediaReadAhead.hpp"
#include "starfield/Starfield.hpp"
#include "vector/VectorParticles.hpp"

// The page's fixed clock (platform/) runs one tick a frame at its own rate, which must be the show's.
static_assert(platform::kFixedFrameRate == ShowTicksPerSecond, "the fixed clock runs at the show's tick rate");

namespace {

void ReportOnStandardError(const std::string& what) { std::fprintf(stderr, "quorvane: %s\n", what.c_str()); }

}  // namespace

TForm1::TForm1(platform::Application& application, platform::Window& window, MessageHandler showMessage)
    : TForm1(application, TFormOptions{&window, platform::AudioEngine::Output::Device}, std::move(showMessage)) {}

TForm1::TForm1(platform::Application& application, const TFormOptions& options, MessageHandler showMessage)
    : application_(application), window_(options.window), audioOutput_(options.audio), readAhead_(options.readAhead),
      showMessage_(std::move(showMessage)),
      mediaArchive_(options.mediaArchive.empty() ? platform::ProgramFolder() / "media.asdb" : options.mediaArchive) {
    if (!showMessage_) {
        showMessage_ = [this](const std::string& text) {
            platform::ShowMessageBox(application_.Title(), text, nullptr);
        };
    }
    render_ = [this] { RenderEvent(); };
    peaktimer.SetEnabled(false);
    peaktimer.SetHandler([this] { peaktimerTimer(); });
    application_.AddTimer(peaktimer);
}

TForm1::~TForm1() {
    if (created_ && !destroyed_) FormDestroy();
    application_.RemoveTimer(peaktimer);
}

void TForm1::FormCreate() {
    created_ = true;
    CentreWindowAndSetCaption();
    CreateRenderingObjects();
    if (!InitializeDevice()) return;
    // The read-ahead serves this start-up only; each way out of it lets go.
    struct ReadAheadUse {
        TForm1& form;
        ~ReadAheadUse() { form.UseReadAhead(nullptr); }
    } readAheadUse{*this};
    UseReadAhead(readAhead_);
    const StartupImages images = AddStartupImages();
    LoadGreetingFont();
    if (!CheckRequiredMedia(images)) return;
    OpenAudioEngine();
    SetUpBouncingEmitter();
    SetUpScroller();
    SetUpPhases();
    CreateStarField();
    SetUpModelAndPictureState();
    platform::TraceStartup("show state and star field");
    ShowLogo();
    StartPeakTimer();
    StartFrameTimer();
    // From here on the panel fills the client area; everything above saw its design size.
    FormResize();
    platform::TraceStartup("form created");
}

void TForm1::CentreWindowAndSetCaption() {
    if (window_ == nullptr) return;
    // Centred on the desktop's work area; a window larger than the area goes to 0.
    window_->CentreOnDesktop();
    // The compiled-in caption until the archive's greeting is read (the window is shown after FormCreate).
    window_->SetCaption(greeting_.caption);
}

void TForm1::CreateRenderingObjects() {
    // Rendering objects; the device is initialised before anything is loaded.
    device_ = std::make_unique<platform::Device>();
    canvas_ = std::make_unique<platform::Canvas>();
    images_ = std::make_unique<platform::ImageList>();
    fonts_ = std::make_unique<platform::FontList>(*images_, *canvas_, mediaArchive_.parent_path());
    archive_ = std::make_unique<platform::MediaArchive>(mediaArchive_);
    device_->SetWindow(window_);
    device_->SetSize(AnimPanel.ClientWidth(), AnimPanel.ClientHeight());
    device_->SetVerticalSync(false);
    device_->SubscribeCreate([this](bool& success) { OnDeviceCreate(success); }, 0);
}

bool TForm1::InitializeDevice() {
    // The only failure the start-up reports; the loop then ends without a frame.
    const bool deviceReady = device_->Initialize();
    platform::TraceStartup("device");
    if (!deviceReady) {
        deviceFailed_ = true;
        deviceError_ = device_->Error();
        showMessage_(DeviceFailureText);
        application_.Terminate();
        return false;
    }
    return true;
}

TForm1::StartupImages TForm1::AddStartupImages() {
    StartupImages added;
    added.particles = images_->AddImageFromArchive("particles.image", *archive_, true);
    added.font = images_->AddImageFromArchive("font1.image", *archive_, true);
    platform::TraceStartup("particle and glyph images");
    return added;
}

void TForm1::LoadGreetingFont() {
    // "media.asdb | font1.xml" for the archive beside the program.
    const std::u8string archiveName = mediaArchive_.filename().u8string();
    FontIndex = fonts_->LoadFont(std::string(archiveName.begin(), archiveName.end()) + " | font1.xml", "font1.image");
    platform::TraceStartup("font");
}

bool TForm1::CheckRequiredMedia(const StartupImages& images) {
    // Every tick and frame uses these records: without them there is no show to run.
    missingMedia_ = FindMissingMedia(images.particles, images.font);
    platform::TraceStartup("media checked");
    if (!missingMedia_.empty()) {
        ReportMissingMedia();
        application_.Terminate();
        return false;
    }
    return true;
}

void TForm1::OpenAudioEngine() {
    Music.OpenAudio(audioOutput_);
    // The engine exists only now; its module decoder takes the read-ahead too.
    UseReadAhead(readAhead_);
    platform::TraceStartup("audio");
}

void TForm1::SetUpBouncingEmitter() {
    // With no drift speed the emitter stays on the panel's centre column.
    BounceOffset = 0;
    BounceLeftward = 0;
    BounceSpeed = 0;
    PanelCentre = IntPoint{AnimPanel.ClientWidth() / 2, AnimPanel.ClientHeight() / 2};
    BounceRight = AnimPanel.ClientWidth();
    BounceX = PanelCentre.x;
}

void TForm1::SetUpScroller() {
    // The scroller starts just beyond the frame's right edge.
    ScrollStartX = static_cast<float>(AnimPanel.ClientWidth());
    TextColours = {greeting_.top, greeting_.bottom};
    ScrollPos = Point2{static_cast<float>(AnimPanel.ClientWidth()),
                       static_cast<float>(AnimPanel.ClientHeight() - ShowTextAboveBottom)};
    GreetingText = JoinGreetingLines(greeting_.lines);
    greetingWide_ = platform::WidenText(GreetingText);
    // A greeting read from the right (its font lays it out right to left) comes
    // in at the left edge and scrolls rightward, so that its beginning is seen first.
    const platform::Font* font = fonts_->FontAt(FontIndex);
    const platform::LaidOutText* laidOut = font != nullptr ? font->LaidOut(greetingWide_) : nullptr;
    ScrollRightward = laidOut != nullptr && laidOut->rightToLeft ? 1 : 0;
    if (ScrollRightward != 0) {
        ScrollStartX = -static_cast<float>(laidOut->width);
        ScrollPos.x = ScrollStartX;
    }
}

void TForm1::SetUpPhases() {
    MainPhase = 0;
    LogoAlpha = ShowLogoAlpha;
    BounceAlpha = 0;
}

void TForm1::CreateStarField() {
    starField_ = std::make_unique<TStarField>(*canvas_, ShowStarCount, device_->Width(), device_->Height());
    starField_->Layer1Alpha = ShowStarLayer1Alpha;
    starField_->Layer2Alpha = ShowStarLayer2Alpha;
    starField_->Layer3Alpha = ShowStarLayer3Alpha;
}

void TForm1::SetUpModelAndPictureState() {
    // The model fades in from nothing.
    VectorAlpha = 0;
    ShotAngle = ShowPictureAngle;
}

void TForm1::StartPeakTimer() {
    peaktimer.SetInterval(MeterIntervalMs);
    peaktimer.SetEnabled(true);
}

void TForm1::StartFrameTimer() {
    // Frames as fast as allowed, ticks at the show's rate.
    platform::FrameTimer& timer = application_.Timer();
    timer.SetOnTimer([this] { TimerEvent(); });
    timer.SetOnProcess([this] { ProcessEvent(); });
    timer.SetRate(ShowTicksPerSecond);
    timer.SetMaxFrameRate(ShowMaxFrameRate);
    timer.SetEnabled(true);
}

void TForm1::OnDeviceCreate(bool& success) { success = true; }

IntSize TForm1::ClientSize() const { return window_ != nullptr ? window_->ClientSize() : ShowClientSize; }

void TForm1::FormResize() {
    const IntSize client = ClientSize();
    AnimPanel.SetSize(client.width, client.height);
}

void TForm1::TimerEvent() {
    ++framesDrawn_;
    device_->Render(ShowClearColour, render_, *canvas_);
    if (framesDrawn_ == 1) platform::TraceStartup("first frame shown");
    application_.Timer().Process();
}

void TForm1::ProcessEvent() {
    // The logo and the bouncing emitter are restarted in place every tick, so they never stop emitting.
    if (MainPhase != 0) {
        const std::int32_t y = PanelCentre.y + BounceOffset;
        BounceSystem->StartAt(Point2{static_cast<float>(BounceX), static_cast<float>(y)});
        BounceSystem->Update(ShowTickStep);
        BounceSystem->SetAlpha(BounceAlpha);
    } else if (LogoSystem) {
        LogoSystem->StartAt(Point2{ShowLogoLeft, static_cast<float>(LogoTop)});
        LogoSystem->Update(ShowTickStep);
        LogoSystem->SetAlpha(LogoAlpha);
        TitleSystem->Update(ShowTickStep);
    }
    // The greeting scrolls; it restarts once its right end has passed the left
    // edge (or, scrolling rightward, its left end the right edge).
    if (ScrollRightward == 0) {
        ScrollPos.x -= ShowTextScrollSpeed;
        if (const platform::Font* font = fonts_->FontAt(FontIndex)) {
            const float width = static_cast<float>(font->MeasureText(greetingWide_));
            if (ScrollPos.x + width < 0.0f) ScrollPos.x = ScrollStartX;
        }
    } else {
        ScrollPos.x += ShowTextScrollSpeed;
        if (ScrollPos.x > static_cast<float>(ShowBackBufferSize.width)) ScrollPos.x = ScrollStartX;
    }
    TickCount += 1;
    // The picture slides and turns in both phases until it reaches its end.
    if (ShotX < ShotEndX) {
        ShotAngle += ShowPictureTurnStep;
        ShotX += ShowPictureSlideSpeed;
    }
    // After the logo phase's ticks the logo fades out; then the main phase runs.
    if (TickCount > ShowLogoPhaseTicks) {
        if (MainPhase == 0) {
            LogoAlpha -= ShowLogoFadeStep;
            if (LogoAlpha < 0) MainPhase = 1;
        } else {
            if (BounceAlpha < ShowBounceAlphaMax) BounceAlpha += ShowBounceFadeStep;
            RocketSystem->Update(ShowTickStep);
            BurstSystem->Update(ShowTickStep);
            // Fireworks: a rocket climbs only while no burst is alive.
            if (BurstSystem->Count() == 0) {
                if (RocketSystem->Count() == 0) {
                    RocketPos = Point2{static_cast<float>(RandomInt(AnimPanel.ClientWidth())),
                                       static_cast<float>(AnimPanel.ClientHeight())};
                    RocketSystem->StartAt(RocketPos);
                } else {
                    RocketPos.y -= ShowRocketClimbSpeed;
                    RocketSystem->StartAt(RocketPos);
                    if (RocketPos.y < ShowBurstHeight) {
                        RocketSystem->Stop(false);
                        BurstSystem->StartAt(RocketPos);
                    }
                }
            }
            VectorEngine->Turn(ShowModelTurnStep, ShowModelTurnStep, ShowModelTurnStep, ShowModelDistance);
            if (VectorAlpha < ShowModelAlphaMax) {
                VectorAlpha += ShowModelFadeStep;
                VectorEngine->SetAlpha(VectorAlpha);
            }
        }
    }
    starField_->Move(ShowStarSpeed);
}

void TForm1::RenderEvent() {
    starField_->Render();
    if (MainPhase == 0) {
        if (ShotX < ShotEndX) {
            const IntSize client = ClientSize();
            platform::DrawRotatedImage(*canvas_, images_->FindImage("shot.image"), 0, ShotX, client.height / 2,
                                       ShotAngle, Colour4::Uniform(ShowPictureColour), EffectAddVariant);
        }
        if (TitleSystem) TitleSystem->Render(0, 0);
        if (LogoSystem) LogoSystem->Render(0, 0);
    } else {
        RocketSystem->Render(0, 0);
        BurstSystem->Render(0, 0);
        BounceSystem->Render(0, 0);
        VectorEngine->Render();
    }
    if (const platform::Font* font = fonts_->FontAt(FontIndex)) {
        font->DrawGradientText(ScrollPos, greetingWide_, TextColours[0], TextColours[1], ShowTextOpacity);
    }
}

void TForm1::peaktimerTimer() {
    PeakMeter.peaktimerTimer(Music);
    BounceOffset = PeakMeter.BounceOffset;
}

void TForm1::btnexitClick() {
    if (window_ != nullptr) {
        window_->Close();
    } else {
        application_.Terminate();
    }
}

void TForm1::FormDestroy() {
    destroyed_ = true;
    platform::FrameTimer& timer = application_.Timer();
    timer.SetEnabled(false);
    // The loop may run on after the form; its events must not reach it.
    timer.SetOnTimer(nullptr);
    timer.SetOnProcess(nullptr);
    peaktimer.SetEnabled(false);
    // Each object goes before the ones it refers to: the scene, the star field and
    // the font list, then the archive, the image list, the canvas and the device.
    LogoSystem.reset();
    TitleSystem.reset();
    BounceSystem.reset();
    RocketSystem.reset();
    BurstSystem.reset();
    VectorEngine.reset();
    starField_.reset();
    fonts_.reset();
    archive_.reset();
    images_.reset();
    canvas_.reset();
    device_.reset();
    // The sound goes last.
    Music.CloseAudio();
}

std::unique_ptr<TXParticleSystem> TForm1::CreateSystem(const char* document) {
    auto system = std::make_unique<TXParticleSystem>(ShowSystemCapacity);
    system->Device = device_.get();
    system->Canvas = canvas_.get();
    system->Images = images_.get();
    // A missing document leaves the system at its defaults: it stays empty.
    if (!system->LoadFromArchive(document, *archive_)) {
        ReportOnStandardError(std::string("particle document ") + document + " is missing or unreadable");
    }
    system->SetTexture(images_->FindImage("particles.image"));
    return system;
}

void TForm1::ShowLogo() {
    Music.StartModule(*archive_);
    platform::TraceStartup("music module");
    LogoSystem = CreateSystem("fire.xml");
    // The archive's logo record, or the bitmap the program carries.
    const std::unique_ptr<platform::Bitmap> bitmap = logo_ ? std::move(logo_)
                                                           : platform::Bitmap::FromBmp(LogoBitmapBytes());
    const std::int32_t bitmapHeight = bitmap ? bitmap->Height() : 0;
    LogoTop = (AnimPanel.ClientHeight() - bitmapHeight) / 2;
    LogoSystem->EmittersFromBitmap(bitmap.get(), ShowLogoEmitterColour);
    LogoSystem->ScaleEmitters(ShowLogoEmitterScale);
    platform::TraceStartup("logo emitters");
    TitleSystem = CreateSystem("zintratitle1.xml");
    TitleSystem->StartAt(ShowTitlePosition);
    // The main phase's systems wait until the timeline places and starts them.
    BounceSystem = CreateSystem("pc2.xml");
    RocketSystem = CreateSystem("highparticles1.xml");
    BurstSystem = CreateSystem("highparticles2.xml");
    platform::TraceStartup("particle documents");
    // The model starts invisible.
    VectorEngine = std::make_unique<TVectorParticleEngine>(*device_, *canvas_, *images_, *archive_,
                                                           "vectorparticles.xml", AnimPanel);
    try {
        if (!VectorEngine->LoadModel("gx.v3d", *archive_)) ReportOnStandardError("model gx.v3d is missing");
    } catch (const std::exception& error) {
        ReportOnStandardError(std::string("model gx.v3d is unreadable: ") + error.what());
    }
    VectorEngine->Turn(0.0, 0.0, 0.0, ShowModelDistance);
    VectorEngine->OffsetX = ShowModelOffsetX;
    VectorEngine->OffsetY = ShowModelOffsetY;
    VectorEngine->SetAlpha(VectorAlpha);
    platform::TraceStartup("vector engine and model");
    // The picture starts off the left edge and travels until its centre is beyond the right one.
    images_->AddImageFromArchive("shot.image", *archive_, true);
    const platform::Image* shot = images_->FindImage("shot.image");
    const float w = shot != nullptr ? static_cast<float>(shot->PatternSize().width) : 0.0f;
    ShotX = -w;
    ShotEndX = w + static_cast<float>(ClientSize().width);
    platform::TraceStartup("picture");
}

void TForm1::HideLogo() { LogoSystem.reset(); }

std::vector<std::string> TForm1::FindMissingMedia(std::int32_t particlesImage, std::int32_t fontImage) {
    std::vector<std::string> missing;
    if (particlesImage < 0) missing.emplace_back("particles.image");
    if (fontImage < 0) missing.emplace_back("font1.image");
    // Without its glyph page the font cannot load either; name the descriptor only when it is at fault.
    if (fontImage >= 0 && FontIndex < 0) missing.emplace_back("font1.xml");
    // The scene reads the picture's size: make sure it decodes before anything starts.
    std::vector<std::uint8_t> bytes;
    platform::DecodedPng shot;
    const bool decoded = archive_->ReadRecord("shot.image", bytes) &&
                         (readAhead_ != nullptr ? readAhead_->DecodeImage(bytes, shot)
                                                : platform::DecodePng(bytes, shot));
    if (!decoded) {
        missing.emplace_back("shot.image");
    }
    for (std::string& damaged : ReadGreetingRecords()) missing.push_back(std::move(damaged));
    return missing;
}

std::vector<std::string> TForm1::ReadGreetingRecords() {
    std::vector<std::string> damaged;
    std::vector<std::uint8_t> bytes;
    if (archive_->FindRecord(kGreetingRecord) >= 0) {
        Greeting read;
        std::string error;
        if (!archive_->ReadRecord(kGreetingRecord, bytes)) {
            error = archive_->Error();
        } else if (ReadGreetingRecord(bytes, read, error)) {
            greeting_ = std::move(read);
            if (window_ != nullptr) window_->SetCaption(greeting_.caption);
        }
        if (!error.empty()) {
            damaged.emplace_back(kGreetingRecord);
            ReportOnStandardError(error);
        }
    }
    if (archive_->FindRecord(kLogoRecord) >= 0) {
        if (archive_->ReadRecord(kLogoRecord, bytes)) logo_ = platform::Bitmap::FromBmp(bytes);
        if (!logo_ || logo_->Width() != kLogoSize.width || logo_->Height() != kLogoSize.height) {
            logo_.reset();
            damaged.emplace_back(kLogoRecord);
            ReportOnStandardError(std::string(kLogoRecord) + ": not a BMP of the logo's " +
                                  std::to_string(kLogoSize.width) + " x " + std::to_string(kLogoSize.height) +
                                  " pixels");
        }
    }
    return damaged;
}

void TForm1::UseReadAhead(TMediaReadAhead* readAhead) {
    if (images_) {
        images_->SetPngDecoder(readAhead == nullptr
                                   ? platform::ImageList::PngDecoder{}
                                   : [readAhead](std::span<const std::uint8_t> bytes, platform::DecodedPng& out) {
                                         return readAhead->DecodeImage(bytes, out);
                                     });
    }
    if (Music.AudioSystem) {
        Music.AudioSystem->SetMemoryDecoderOpener(
            readAhead == nullptr ? platform::AudioEngine::MemoryDecoderOpener{}
                                 : [readAhead](const void* data, std::size_t size, int sampleRate) {
                                       return readAhead->OpenModule(data, size, sampleRate);
                                   });
    }
}

void TForm1::ReportMissingMedia() {
    std::string list;
    for (const std::string& name : missingMedia_) list += (list.empty() ? "" : ", ") + name;
    const std::string path = archive_->FileName().string();
    const std::string text = archive_->EnsureOpen()
                                 ? "The media archive " + path + " lacks records the show needs: " + list + "."
                                 : "The media archive " + path + " is missing or unreadable (the show needs " + list +
                                       ").";
    showMessage_(text);
}

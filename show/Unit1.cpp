#include "show/Unit1.hpp"

#include "particles/XParticles.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "starfield/Starfield.hpp"
#include "vector/VectorParticles.hpp"

const char* const GreetingLines[4] = {
    "Happy   Birthday   Glimmerax   -   ",
    "Launched   on   the   12th   of   May   2015   -   ten   years   young   today   -   ",
    "From   a   small   idea   to   a   tool   that   people   use   every   day   all   over   the   world   -   ",
    "Thank   you   all   for   watching   and   stay   tuned   for   something   new...",
};

std::string JoinedGreeting() {
    std::string text;
    for (const char* line : GreetingLines) text += line;
    return text;
}

TForm1::TForm1(platform::Application& application, platform::Window& window, MessageHandler showMessage)
    : application_(application), window_(window), showMessage_(std::move(showMessage)) {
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

    // Centred on the desktop's work area; a window larger than the area goes to 0.
    window_.SetPosition(platform::CentreInWorkArea(window_.DesktopWorkArea(), window_.OuterSize()));
    window_.SetCaption(Caption);
    // Rendering objects; the device is initialised before anything is loaded.
    device_ = std::make_unique<platform::Device>();
    canvas_ = std::make_unique<platform::Canvas>();
    images_ = std::make_unique<platform::ImageList>();
    fonts_ = std::make_unique<platform::FontList>(*images_, *canvas_, platform::ProgramFolder());
    archive_ = std::make_unique<platform::MediaArchive>(platform::ProgramFolder() / "media.asdb");
    device_->SetWindow(&window_);
    device_->SetSize(AnimPanel.ClientWidth(), AnimPanel.ClientHeight());
    device_->SetWindowed(true);
    device_->SetVerticalSync(false);
    device_->SubscribeCreate([this](bool& success) { OnDeviceCreate(success); }, 0);
    // The only failure the start-up reports; the loop then ends without a frame.
    if (!device_->Initialize()) {
        deviceFailed_ = true;
        showMessage_(DeviceFailureText);
        application_.Terminate();
        return;
    }
    // Results are not examined: a missing image or font shows as nothing drawn.
    images_->AddImageFromArchive("particles.image", *archive_, true);
    images_->AddImageFromArchive("font1.image", *archive_, true);
    FontIndex = fonts_->LoadFont("media.asdb | font1.xml", "font1.image");
    OpenAudio();
    // The bouncing emitter; with no drift speed it stays at the panel's centre.
    BounceX = 0;
    BounceOffset = 0;
    BounceLeftward = 0;
    BounceSpeed = 0;
    PanelCentre = IntPoint{AnimPanel.ClientWidth() / 2, AnimPanel.ClientHeight() / 2};
    BounceRight = AnimPanel.ClientWidth();
    if (BounceSpeed == 0) BounceX = PanelCentre.x;
    // The scroller starts just beyond the frame's right edge.
    ScrollStartX = static_cast<float>(AnimPanel.ClientWidth());
    TextColours = {0xFFC742FE, 0xFF360243};
    ScrollPos = Point2{static_cast<float>(AnimPanel.ClientWidth()), static_cast<float>(AnimPanel.ClientHeight() - 54)};
    GreetingText = JoinedGreeting();
    MainPhase = 0;
    LogoAlpha = 255;
    BounceAlpha = 0;
    starField_ = std::make_unique<TStarField>(*canvas_, 400, device_->Width(), device_->Height());
    starField_->Layer1Alpha = 128;
    starField_->Layer2Alpha = 192;
    starField_->Layer3Alpha = 255;
    VectorAlpha = 0;
    ShotAngle = 1.0f;
    ShowLogo();
    peaktimer.SetInterval(16);
    peaktimer.SetEnabled(true);
    // Frames as fast as allowed (at most 4000 a second), ticks 60 times a second.
    platform::FrameTimer& timer = application_.Timer();
    timer.SetOnTimer([this] { TimerEvent(); });
    timer.SetOnProcess([this] { ProcessEvent(); });
    timer.SetRate(60.0);
    timer.SetMaxFrameRate(4000);
    timer.SetEnabled(true);
    // From here on the panel fills the client area; everything above saw its design size.
    FormResize();
}

void TForm1::OnDeviceCreate(bool& success) { success = true; }

void TForm1::FormResize() {
    const IntSize client = window_.ClientSize();
    AnimPanel.SetSize(client.width, client.height);
}

void TForm1::TimerEvent() {
    ++framesDrawn_;
    device_->Render(0x00000000, render_, *canvas_);
    application_.Timer().Process();
}

void TForm1::ProcessEvent() { starField_->Move(1); }

void TForm1::RenderEvent() { starField_->Render(); }

void TForm1::peaktimerTimer() {}

void TForm1::btnexitClick() { window_.Close(); }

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
    CloseAudio();
}

void TForm1::OpenAudio() {}

void TForm1::ShowLogo() {}

void TForm1::CloseAudio() {}

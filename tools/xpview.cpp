// xpview: shows one particle document from a file on disk, for writing and tuning
// documents. The system emits at the window's centre, or under the mouse while the
// mouse is over the window, and is drawn with particles.image from the media.asdb
// beside the program. Whenever the file changes on disk it is read again. The
// caption shows the live particle count and the frames per second.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "particles/XMLUtils.hpp"
#include "particles/XParticles.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"

namespace fs = std::filesystem;

namespace {

// The device is created at this size as well, so device pixels and client pixels agree until the
// window is resized; EmitterPlace scales between them when they differ.
constexpr IntSize kClientSize{800, 600};
constexpr std::int32_t kCapacity = 5000;
// The fixed step passed to Update on every Tick, whatever the real frame time; 60 ticks make one
// simulated second, which CloseAfter and the 15- and 30-tick intervals in Tick rely on.
constexpr float kTick = 1.0f / 60.0f;

// Writes to stdout when help was asked for and to stderr after a usage mistake.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: xpview [--seconds N] <particle document>\n"
                 "\n"
                 "Shows the particle document in a window of %d x %d pixels, emitting at the\n"
                 "centre or under the mouse, drawn with particles.image from the media.asdb\n"
                 "beside this program. The document is read again whenever the file changes.\n"
                 "A document whose emission has ended starts again once its last particle is gone.\n"
                 "\n"
                 "  --seconds N  close the window after N seconds\n"
                 "  --help       show this text\n",
                 kClientSize.width, kClientSize.height);
}

// What identifies one version of the file on disk.
struct FileStamp {
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    // The defaulted comparison takes time, size and exists together, so a change in any of them
    // counts as a new version; two missing files compare equal.
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Any error from either query gives the default stamp with exists false. A file that vanishes
// therefore differs from the loaded file's stamp and causes one Reload; stamp_ then holds the
// empty stamp and nothing reloads until the file is back.
FileStamp StampOf(const fs::path& file) {
    std::error_code error;
    FileStamp stamp;
    stamp.time = fs::last_write_time(file, error);
    if (error) return {};
    stamp.size = fs::file_size(file, error);
    if (error) return {};
    stamp.exists = true;
    return stamp;
}

// Start hooks rendering and Tick to the application's frame timer, Tick moves, restarts and
// advances the current system, Reload swaps in a new system when the file changes, and Stop
// unhooks the timer before the device is finalized. Start must run before Application::Run and
// Stop after it.
class Viewer {
public:
    Viewer(platform::Application& application, platform::Window& window, fs::path document)
        : application_(application), window_(window), document_(std::move(document)),
          archive_(platform::ProgramFolder() / "media.asdb") {}

    bool Start() {
        device_.SetWindow(&window_);
        device_.SetSize(kClientSize.width, kClientSize.height);
        device_.SetWindowed(true);
        device_.SetVerticalSync(false);
        device_.SubscribeCreate([](bool& success) { success = true; }, 0);
        if (!device_.Initialize()) {
            std::fprintf(stderr, "xpview: the graphics device did not start\n");
            return false;
        }
        // A missing image only prints a note; the viewer goes on and, as the message says, draws
        // points.
        if (images_.AddImageFromArchive("particles.image", archive_, true) < 0) {
            std::fprintf(stderr, "xpview: no particles.image in %s; drawing points\n",
                         archive_.FileName().string().c_str());
        }
        // Reload runs before the handlers are installed, and it always leaves system_ set, so the
        // first render or tick never meets a null system.
        Reload();

        platform::FrameTimer& timer = application_.Timer();
        // Each timer event draws the current system first and then calls Process; Tick is
        // installed as the process handler just below.
        timer.SetOnTimer([this] {
            device_.Render(0x00000000, [this] { system_->Render(0, 0); }, canvas_);
            application_.Timer().Process();
        });
        timer.SetOnProcess([this] { Tick(); });
        timer.SetEnabled(true);
        return true;
    }

    // 2.5 s gives 150 ticks; 0.005 s gives 0.3, which rounds to 0, and Tick treats 0 as no limit.
    void CloseAfter(float seconds) { closeAfterTicks_ = RoundHalfEven(seconds * 60.0); }

    // The timer is disabled and its handlers are cleared before Finalize, so no later timer event
    // can render to a finalized device.
    void Stop() {
        platform::FrameTimer& timer = application_.Timer();
        timer.SetEnabled(false);
        timer.SetOnTimer(nullptr);
        timer.SetOnProcess(nullptr);
        device_.Finalize();
    }

private:
    // A fresh system from the file; a file that does not load leaves the old one.
    void Reload() {
        // The stamp is taken before loading and kept even if loading fails, so a broken file is
        // tried once per change on disk, not every 15 ticks.
        stamp_ = StampOf(document_);
        // Each load builds a whole new system, so a failed read leaves the running system
        // untouched.
        auto system = std::make_unique<TXParticleSystem>(kCapacity);
        system->Device = &device_;
        system->Canvas = &canvas_;
        system->Images = &images_;
        if (!system->LoadFromFile(document_)) {
            std::printf("could not load %s\n", document_.string().c_str());
            std::fflush(stdout);
            // On the first load there is no old system, so the unloaded one is kept for Render and
            // Tick to run on.
            if (system_ == nullptr) system_ = std::move(system);
            return;
        }
        system->SetTexture(images_.FindImage("particles.image"));
        system->StartAt(EmitterPlace());
        system_ = std::move(system);
        std::printf("loaded %s: %d emitters, rate %d, lifetime %g\n", document_.string().c_str(),
                    system_->EmitterCount(), system_->Settings().Rate, static_cast<double>(system_->Settings().Lifetime));
        std::fflush(stdout);
    }

    // The mouse position in device pixels while the mouse is over the window, else the centre.
    Point2 EmitterPlace() const {
        // A 1600 × 1200 client over an 800 × 600 device maps the mouse at (400, 300) to (200,
        // 150). Without mouse focus, or with an empty client area, the result is the centre,
        // halved in integers: (400, 300) for 800 × 600.
        const Point2 centre{static_cast<float>(device_.Width() / 2), static_cast<float>(device_.Height() / 2)};
        if (SDL_GetMouseFocus() != window_.Handle()) return centre;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        const IntSize client = window_.ClientSize();
        if (client.width <= 0 || client.height <= 0) return centre;
        return Point2{static_cast<float>(x) * static_cast<float>(device_.Width()) / static_cast<float>(client.width),
                      static_cast<float>(y) * static_cast<float>(device_.Height()) / static_cast<float>(client.height)};
    }

    // Every 15 ticks (a quarter second at 60 ticks a second) the file's stamp is compared, and
    // every 30 ticks the caption is refreshed.
    void Tick() {
        ++ticks_;
        if (ticks_ % 15 == 0 && StampOf(document_) != stamp_) Reload();
        if (ticks_ % 30 == 0) {
            window_.SetCaption("xpview: " + document_.filename().string() + " - " + std::to_string(system_->Count()) +
                               " particles, " + std::to_string(application_.Timer().FrameRate()) + " fps");
        }
        // The emitter is moved before Update, so this step's births happen at the new place.
        system_->MoveTo(EmitterPlace(), false);
        // One-shot documents (bursts) play again once they are over.
        if (system_->EmissionClock < 0.0f && system_->Count() == 0) system_->Start();
        system_->Update(kTick);
        // The limit is tested after the step, so --seconds 1 runs exactly 60 ticks.
        if (closeAfterTicks_ > 0 && ticks_ >= closeAfterTicks_) application_.Terminate();
    }

    platform::Application& application_;
    platform::Window& window_;
    fs::path document_;
    platform::Device device_;
    platform::Canvas canvas_;
    platform::ImageList images_;
    platform::MediaArchive archive_;
    std::unique_ptr<TXParticleSystem> system_;
    FileStamp stamp_;
    std::int64_t ticks_ = 0;
    std::int32_t closeAfterTicks_ = 0;
};

}  // namespace

// Arguments are read left to right, and the first decision ends parsing: --help prints and exits 0
// when it is reached, while a second document, an unknown option or a bad --seconds exits 2.
int main(int argc, char** argv) {
    fs::path document;
    float seconds = 0.0f;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        // A trailing "--seconds" with no value falls through to the option test below and is a
        // usage error.
        if (arg == "--seconds" && i + 1 < argc) {
            // The negated test also rejects NaN. The upper bound keeps seconds × 60 far below the
            // int32 tick limit: 1e6 s is 6e7 ticks.
            if (!TryReadFloat(argv[++i], seconds) || !(seconds > 0.0f && seconds < 1e6f)) {
                std::fprintf(stderr, "xpview: --seconds needs a positive number\n");
                return 2;
            }
            continue;
        }
        // A lone "-" is taken as a document name; any longer word that starts with "-" is an
        // unknown option.
        if (!document.empty() || (arg.size() > 1 && arg[0] == '-')) {
            PrintUsage(stderr);
            return 2;
        }
        document = fs::path(argv[i]);
    }
    if (document.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    std::error_code error;
    // The path is tested before any window opens, so a wrong path exits with 1 at once.
    if (!fs::is_regular_file(document, error)) {
        std::fprintf(stderr, "xpview: no such file: %s\n", document.string().c_str());
        return 1;
    }

    platform::Application application;
    application.SetTitle("xpview");
    platform::Window window;
    if (!window.Create(kClientSize, "xpview: " + document.filename().string())) {
        std::fprintf(stderr, "xpview: the window could not be created\n");
        return 1;
    }
    Viewer viewer(application, window, document);
    if (seconds > 0.0f) viewer.CloseAfter(seconds);
    // Start fails only when the device does not start. The window is shown afterwards, so a failed
    // start never shows an empty window.
    if (!viewer.Start()) return 1;
    window.Show();
    application.Run();
    // Reached when Run returns, whether the user closed the window or the --seconds limit called
    // Terminate.
    viewer.Stop();
    return 0;
}

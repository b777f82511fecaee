// xpview: shows a particle document as the show uses it, and checks documents
// and model records for authors.
//
// The viewer draws on a back buffer of the show's size in a window of the
// show's size. Its system emits from one point (the centre, or the mouse while
// the mouse is over the window), from the black pixels of a bitmap, or from the
// show's own logo, placed where the show places the logo and scaled the way the
// show scales it. Whenever the file changes on disk it is read again and checked.
//
// `--check` reads documents and model records with the show's readers and prints
// one line per finding; it opens no window.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "particles/XMLUtils.hpp"
#include "particles/XParticles.hpp"
#include "platform/core/Numeric.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/LogoBitmap.hpp"
#include "show/ShowGeometry.hpp"
#include "starfield/Starfield.hpp"
#include "tools/xpview/Check.hpp"

namespace fs = std::filesystem;

namespace {

// Prints to the given stream: stdout for --help, stderr when no document is named. The arguments
// after the text fill its placeholders in order: back-buffer width and height, window width and
// height, the logo's left x, the two scale factors and the pool capacity.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: xpview [options] DOCUMENT\n"
                 "       xpview --check [--archive FILE] [--capacity N] FILE...\n"
                 "\n"
                 "Shows a particle document as the show uses it: drawn with particles.image from\n"
                 "the media archive on a %d x %d back buffer in a %d x %d window, like the show.\n"
                 "The document is read again, and checked, whenever the file changes.\n"
                 "\n"
                 "Emitters (one of):\n"
                 "  (none)             one point at the centre, or under the mouse\n"
                 "  --logo             the show's own logo: one emitter per black pixel, placed at\n"
                 "                     x %g and centred vertically, as the show places it\n"
                 "  --emitters FILE    the black pixels of a BMP file, placed like the logo\n"
                 "  --scale X,Y        scales the bitmap's emitters (default %g,%g, as the show does)\n"
                 "\n"
                 "Restarting:\n"
                 "  --restart tick     start the system again on every tick, so that it never stops\n"
                 "                     emitting, as the show does for the logo, the fountain and the\n"
                 "                     rocket (the default with --logo or --emitters)\n"
                 "  --restart dead     start it again once its last particle has died (the default\n"
                 "                     with one point; good for bursts)\n"
                 "  --restart once     start it once, as the show does for the title\n"
                 "\n"
                 "Other options:\n"
                 "  --stars            the show's star field behind the particles\n"
                 "  --capacity N       the pool's size (default %d, as in the show)\n"
                 "  --archive FILE     the media archive (default: media.asdb beside xpview)\n"
                 "  --seconds N        close the window after N seconds\n"
                 "  --ticks N          run N ticks without a window, print the particle count, exit\n"
                 "  --screenshot FILE  with --ticks: draw the last tick offscreen into a PNG file\n"
                 "  --help             show this text\n"
                 "\n"
                 "Keys: Space pause or go on; N or Right one tick while paused; R restart (all\n"
                 "particles dropped); S or F12 save the frame as xpview-NNN.png in the current\n"
                 "folder; Esc or Q quit. The caption shows the live particles, the pool's capacity\n"
                 "and the frames per second.\n"
                 "\n"
                 "Checking (--check): documents (*.xml), model records (*.v3d) and whole archives\n"
                 "(*.asdb) are read as the show reads them; every finding is one line\n"
                 "FILE:LINE:COLUMN: warning|error: message. Image records named by documents are\n"
                 "looked up in the archive. Exit status: 0 nothing found, 1 findings, 2 could not run.\n",
                 ShowBackBufferSize.width, ShowBackBufferSize.height, ShowClientSize.width, ShowClientSize.height,
                 static_cast<double>(ShowLogoLeft), static_cast<double>(ShowLogoEmitterScale.x),
                 static_cast<double>(ShowLogoEmitterScale.y), ShowSystemCapacity);
}

// Scene::Tick reads this on every tick. Tick calls StartAt each tick. Dead only moves the system,
// and starts it again once EmissionClock is below zero and no particle is alive. Once only moves
// it, so the StartAt in Load is its only start.
enum class RestartMode { Tick, Dead, Once };
// Point gives a single emitter at a place that follows the mouse. Logo and Bitmap both fill
// Scene's bitmap and pin it at the logo's place.
enum class EmitterSource { Point, Logo, Bitmap };

// Filled by ParseCommandLine. Scene and Viewer keep a reference to it, so it must outlive both;
// main's local does.
struct Options {
    fs::path document;
    EmitterSource emitters = EmitterSource::Point;
    fs::path bitmap;
    Point2 scale = ShowLogoEmitterScale;
    // When empty, Scene picks Dead for a single point and Tick for a bitmap source.
    std::optional<RestartMode> restart;
    bool stars = false;
    std::int32_t capacity = ShowSystemCapacity;
    fs::path archive;
    // Zero means the window never closes by itself; the parser only accepts values above 0 and
    // below 1e6.
    float seconds = 0.0f;
    // Above zero, main runs RunHeadless instead of opening a window.
    std::int32_t ticks = 0;
    fs::path screenshot;
    bool check = false;
    // A document named before --check is moved to the front of this list once parsing ends.
    std::vector<fs::path> checkFiles;
};

// What identifies one version of the file on disk.
struct FileStamp {
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    // Memberwise comparison. Two failed stamps compare equal, so a file that stays missing does
    // not count as changed at every look.
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Any error from either query returns the default stamp with exists false, not a half-filled one.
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

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which FromBmp
// and the document checker then see as empty input.
std::vector<std::uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file name in the current folder that does not exist yet: xpview-001.png, ...
fs::path NextScreenshotName() {
    // Counts up from 1 and returns the first name that is not there. %03d only pads, so number
    // 1000 becomes xpview-1000.png. An error from the existence query counts as absent.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "xpview-%03d.png", n);
        std::error_code error;
        if (!fs::exists(name, error)) return name;
    }
}

// The document's particle system with its emitters, restarted as the show would,
// and the star field behind it. Knows nothing of windows.
class Scene {
public:
    // The restart mode is fixed here. For example, --logo without --restart gives Tick, and a bare
    // document gives Dead.
    Scene(const Options& options, platform::Device& device, platform::Canvas& canvas, platform::ImageList& images,
          platform::MediaArchive& archive)
        : options_(options), device_(device), canvas_(canvas), images_(images), archive_(archive),
          restart_(options.restart.value_or(options.emitters == EmitterSource::Point ? RestartMode::Dead
                                                                                     : RestartMode::Tick)) {
        if (options.emitters == EmitterSource::Logo) bitmap_ = platform::Bitmap::FromBmp(LogoBitmapBytes());
        // A BMP that does not read leaves bitmap_ null, and the scene then behaves as a single
        // point. main rejects such a file before a Scene is built.
        if (options.emitters == EmitterSource::Bitmap) bitmap_ = platform::Bitmap::FromBmp(ReadFile(options.bitmap));
        if (options.stars) {
            // As the show sets up its star field.
            stars_ = std::make_unique<TStarField>(canvas_, ShowStarCount, ShowBackBufferSize.width,
                                                  ShowBackBufferSize.height);
            stars_->Layer1Alpha = ShowStarLayer1Alpha;
            stars_->Layer2Alpha = ShowStarLayer2Alpha;
            stars_->Layer3Alpha = ShowStarLayer3Alpha;
        }
        // Integer halving before the cast. A width of 641, for example, would give 320.
        place_ = Point2{static_cast<float>(ShowBackBufferSize.width / 2),
                        static_cast<float>(ShowBackBufferSize.height / 2)};
        if (bitmap_ != nullptr) {
            // Top edge that centres the bitmap vertically with integer division. A 480-row buffer
            // and a 101-row bitmap would give (480-101)/2 = 189; a bitmap taller than the buffer
            // gives a negative y.
            place_ = Point2{ShowLogoLeft, static_cast<float>((ShowBackBufferSize.height - bitmap_->Height()) / 2)};
        }
    }

    bool HasBitmap() const { return bitmap_ != nullptr; }

    // A fresh system from the file; a file that does not load leaves the old one.
    void Load() {
        // Stamped before reading. A write that lands during or after the read then differs from
        // the stamp and is picked up at the next look.
        stamp_ = StampOf(options_.document);
        const std::vector<std::uint8_t> text = ReadFile(options_.document);
        // Findings are printed before loading, so they also appear for a document the system then
        // refuses.
        PrintFindings(text);
        // Built apart from system_, so a failed load never touches the running system.
        auto system = std::make_unique<TXParticleSystem>(options_.capacity);
        system->Device = &device_;
        system->Canvas = &canvas_;
        system->Images = &images_;
        if (!system->LoadFromFile(options_.document)) {
            std::printf("could not load %s\n", options_.document.string().c_str());
            std::fflush(stdout);
            // Kept only on the very first load. Tick, Draw and Count dereference system_ without a
            // check, so it must never stay null after Load.
            if (system_ == nullptr) system_ = std::move(system);
            return;
        }
        // In the order the show builds its logo: document, bitmap, scale, image.
        if (bitmap_ != nullptr) {
            // Emitters come from the bitmap before scaling, so the scale applies to the emitters
            // the bitmap produced.
            system->EmittersFromBitmap(bitmap_.get(), ShowLogoEmitterColour);
            system->ScaleEmitters(options_.scale);
        }
        system->SetTexture(images_.FindImage("particles.image"));
        // Starts at the current place; with Tick mode, Scene::Tick starts it again on every tick
        // as well.
        system->StartAt(place_);
        system_ = std::move(system);
        PrintLoaded();
    }

    // Compared with the stamp taken at the last Load, whether that load worked or not.
    bool FileChanged() const { return StampOf(options_.document) != stamp_; }

    // Where a single-point emitter follows the mouse.
    void MoveEmitter(Point2 place) {
        // A bitmap source keeps its fixed logo place, so the mouse is ignored.
        if (bitmap_ == nullptr) place_ = place;
    }

    // One tick of the show: place and advance the system, then move the stars.
    void Tick() {
        switch (restart_) {
            // Starting on every tick keeps emission going without a gap, as the usage text
            // describes for the logo.
            case RestartMode::Tick: system_->StartAt(place_); break;
            case RestartMode::Dead:
                // The false argument is passed through as given to MoveTo.
                system_->MoveTo(place_, false);
                if (system_->EmissionClock < 0.0f && system_->Count() == 0) system_->Start();
                break;
            case RestartMode::Once: system_->MoveTo(place_, false); break;
        }
        // A fixed step per tick, so the simulation does not depend on the frame rate.
        system_->Update(ShowTickStep);
        if (stars_ != nullptr) stars_->Move(ShowStarSpeed);
    }

    void Restart() {
        // Stop(true) drops the live particles, as the R key's description says, before starting
        // afresh at the current place.
        system_->Stop(true);
        system_->StartAt(place_);
    }

    void Draw() const {
        // Stars first, so particles are drawn over them.
        if (stars_ != nullptr) stars_->Render();
        system_->Render(0, 0);
    }

    std::int32_t Count() const { return system_->Count(); }
    std::int32_t Capacity() const { return system_->Capacity(); }

private:
    void PrintFindings(const std::vector<std::uint8_t>& text) const {
        xpview::CheckOptions check;
        // Image records are checked against the archive only when it opens; otherwise images is
        // null.
        check.images = archive_.EnsureOpen() ? &archive_ : nullptr;
        check.capacity = options_.capacity;
        for (const xpview::Finding& f : xpview::CheckParticleDocument(text, check)) {
            std::printf("%s\n", xpview::FormatFinding(options_.document.string(), f).c_str());
        }
    }

    void PrintLoaded() const {
        // Prints the emitters' bounding box in back-buffer pixels, plus the document's rate and
        // lifetime.
        const TXParticleSettings& s = system_->Settings();
        std::string where = "no emitters";
        if (system_->EmitterCount() > 0) {
            IntPoint lo = system_->Emitters().front();
            IntPoint hi = lo;
            for (const IntPoint& e : system_->Emitters()) {
                lo = IntPoint{std::min(lo.x, e.x), std::min(lo.y, e.y)};
                hi = IntPoint{std::max(hi.x, e.x), std::max(hi.y, e.y)};
            }
            // Emitter offsets are added to the truncated place. At place (100.7, 50) with offsets
            // from (0,0) to (30,10), it prints x 100..130, y 50..60.
            const IntPoint at{static_cast<std::int32_t>(place_.x), static_cast<std::int32_t>(place_.y)};
            where = std::to_string(system_->EmitterCount()) + " emitters at x " + std::to_string(at.x + lo.x) + ".." +
                    std::to_string(at.x + hi.x) + ", y " + std::to_string(at.y + lo.y) + ".." +
                    std::to_string(at.y + hi.y);
        }
        std::printf("loaded %s: %s; rate %d, lifetime %g\n", options_.document.string().c_str(), where.c_str(), s.Rate,
                    static_cast<double>(s.Lifetime));
        std::fflush(stdout);
    }

    const Options& options_;
    platform::Device& device_;
    platform::Canvas& canvas_;
    platform::ImageList& images_;
    platform::MediaArchive& archive_;
    RestartMode restart_;
    std::unique_ptr<platform::Bitmap> bitmap_;
    std::unique_ptr<TStarField> stars_;
    std::unique_ptr<TXParticleSystem> system_;
    Point2 place_{};
    FileStamp stamp_;
};

bool SavePng(platform::Device& device, const fs::path& file) {
    // The loop below treats the data as four bytes per pixel with alpha last.
    std::vector<std::uint8_t> rgba = device.ReadBackBuffer();
    // The window shows the frame opaque; so does the picture.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // An empty read-back counts as failure before any encoding is tried.
    return !rgba.empty() && platform::EncodePng(file, IntSize{device.Width(), device.Height()}, rgba);
}

// The window, its loop and its keys around a scene.
class Viewer {
public:
    // device_, canvas_, images_ and archive_ are declared before scene_. They are therefore built
    // first, so the references Scene keeps are valid; reordering the members would break this.
    Viewer(const Options& options, platform::Application& application, platform::Window& window)
        : options_(options), application_(application), window_(window), archive_(options.archive),
          scene_(options, device_, canvas_, images_, archive_) {}

    // Order matters: window, device, image list, then Load, so the document finds particles.image.
    // Events and the timer start last, once a system exists.
    bool Start() {
        device_.SetWindow(&window_);
        if (!StartDrawing(device_, images_, archive_)) return false;
        scene_.Load();
        // SDL calls the watch for every event with this pointer, so the watch must be removed in
        // Stop before the Viewer goes away.
        SDL_AddEventWatch(&Viewer::OnEvent, this);
        platform::FrameTimer& timer = application_.Timer();
        // Frame runs on the timer; Tick runs from Process, which Frame calls at its end.
        timer.SetOnTimer([this] { Frame(); });
        timer.SetOnProcess([this] { Tick(); });
        timer.SetEnabled(true);
        return true;
    }

    // Static so RunHeadless can share it. A missing particles.image only prints a note; only a
    // device that fails to start returns false.
    static bool StartDrawing(platform::Device& device, platform::ImageList& images, platform::MediaArchive& archive) {
        if (!platform::StartDevice(device, ShowBackBufferSize)) {
            std::fprintf(stderr, "xpview: the graphics device did not start\n");
            return false;
        }
        if (images.AddImageFromArchive("particles.image", archive, true) < 0) {
            std::fprintf(stderr, "xpview: no particles.image in %s; drawing points\n",
                         archive.FileName().string().c_str());
        }
        return true;
    }

    // Seconds become a count of ticks through RoundHalfEven. For example, 2.5 seconds at N ticks
    // per second closes after 2.5·N ticks.
    void CloseAfter(float seconds) { closeAfterTicks_ = RoundHalfEven(seconds * ShowTicksPerSecond); }

    // Undoes Start in reverse, clearing the callbacks so the timer holds no lambdas that capture
    // this.
    void Stop() {
        SDL_DelEventWatch(&Viewer::OnEvent, this);
        platform::FrameTimer& timer = application_.Timer();
        timer.SetEnabled(false);
        timer.SetOnTimer(nullptr);
        timer.SetOnProcess(nullptr);
        device_.Finalize();
    }

private:
    static int OnEvent(void* self, SDL_Event* event) {
        // Auto-repeat events are skipped, so holding N advances only one tick. The watch's return
        // value is ignored by SDL.
        if (event->type == SDL_KEYDOWN && event->key.repeat == 0)
            static_cast<Viewer*>(self)->Key(event->key.keysym.sym);
        return 0;
    }

    void Key(SDL_Keycode key) {
        switch (key) {
            case SDLK_SPACE: paused_ = !paused_; break;
            case SDLK_n:
            case SDLK_RIGHT:
                // Stepping pauses first, so each press queues exactly one tick.
                paused_ = true;
                ++steps_;
                break;
            case SDLK_r: scene_.Restart(); break;
            case SDLK_s:
            case SDLK_F12: screenshotWanted_ = true; break;
            case SDLK_ESCAPE:
            case SDLK_q: application_.Terminate(); break;
            default: break;
        }
    }

    // Draws, saves a requested screenshot from the frame just drawn, now and then looks at the
    // file, then runs the due ticks.
    void Frame() {
        device_.Render(
            0x00000000, [this] { scene_.Draw(); }, canvas_);
        if (screenshotWanted_) {
            screenshotWanted_ = false;
            const fs::path file = NextScreenshotName();
            std::printf(SavePng(device_, file) ? "saved %s\n" : "could not save %s\n", file.string().c_str());
            std::fflush(stdout);
        }
        const std::uint64_t now = SDL_GetTicks64();
        // At most every 250 ms the file is stamped and the caption rebuilt, rather than on every
        // frame. nextLook_ starts at 0, so the first frame looks at once.
        if (now >= nextLook_) {
            nextLook_ = now + 250;
            if (scene_.FileChanged()) scene_.Load();
            window_.SetCaption("xpview: " + options_.document.filename().string() + " - " +
                               std::to_string(scene_.Count()) + " of " + std::to_string(scene_.Capacity()) +
                               " particles, " + std::to_string(application_.Timer().FrameRate()) + " fps" +
                               (paused_ ? " (paused)" : ""));
        }
        // Drives Tick; the number of ticks per frame is the timer's business.
        application_.Timer().Process();
    }

    void Tick() {
        // Ticks are counted even while paused, so --seconds measures time, not simulation steps.
        if (closeAfterTicks_ > 0 && ++ticksRun_ >= closeAfterTicks_) application_.Terminate();
        // Paused with no queued step does nothing; each queued step lets one tick through and is
        // used up.
        if (paused_ && steps_ == 0) return;
        if (steps_ > 0) --steps_;
        scene_.MoveEmitter(MousePlace());
        scene_.Tick();
    }

    // The mouse position in back-buffer pixels while the mouse is over the window,
    // else the centre.
    Point2 MousePlace() const {
        const Point2 centre{static_cast<float>(device_.Width() / 2), static_cast<float>(device_.Height() / 2)};
        // Without mouse focus the emitter returns to the buffer centre, not to the last mouse
        // place.
        if (SDL_GetMouseFocus() != window_.Handle()) return centre;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        const IntSize client = window_.ClientSize();
        // Guards the division below, for example while the window is minimised.
        if (client.width <= 0 || client.height <= 0) return centre;
        // Scales window pixels to buffer pixels. In an 800-wide window over a 400-wide buffer,
        // mouse x 200 becomes 100.
        return Point2{static_cast<float>(x) * static_cast<float>(device_.Width()) / static_cast<float>(client.width),
                      static_cast<float>(y) * static_cast<float>(device_.Height()) / static_cast<float>(client.height)};
    }

    const Options& options_;
    platform::Application& application_;
    platform::Window& window_;
    platform::Device device_;
    platform::Canvas canvas_;
    platform::ImageList images_;
    platform::MediaArchive archive_;
    // Declared last on purpose; see the constructor.
    Scene scene_;
    bool paused_ = false;
    // Ticks still owed while paused; each N or Right adds one.
    std::int32_t steps_ = 0;
    bool screenshotWanted_ = false;
    std::uint64_t nextLook_ = 0;
    std::int32_t ticksRun_ = 0;
    // Zero means no automatic close.
    std::int32_t closeAfterTicks_ = 0;
};

// --ticks: the scene without a window; with --screenshot the last tick is drawn offscreen.
int RunHeadless(const Options& options) {
    platform::Device device;
    platform::Canvas canvas;
    platform::ImageList images;
    platform::MediaArchive archive(options.archive);
    // Without --screenshot the device is only sized, not started, and no image is loaded, because
    // nothing will be drawn.
    if (options.screenshot.empty()) {
        device.SetSize(ShowBackBufferSize.width, ShowBackBufferSize.height);
    } else if (!Viewer::StartDrawing(device, images, archive)) {
        return 1;
    }
    Scene scene(options, device, canvas, images, archive);
    scene.Load();
    // Runs exactly options.ticks ticks, with no mouse, so a point emitter stays at the centre.
    for (std::int32_t i = 0; i < options.ticks; ++i) scene.Tick();
    std::printf("after %d ticks: %d of %d particles\n", options.ticks, scene.Count(), scene.Capacity());
    int status = 0;
    if (!options.screenshot.empty()) {
        // Only the state after the last tick is drawn.
        device.Render(
            0x00000000, [&scene] { scene.Draw(); }, canvas);
        if (SavePng(device, options.screenshot)) {
            std::printf("saved %s\n", options.screenshot.string().c_str());
        } else {
            std::fprintf(stderr, "xpview: could not save %s\n", options.screenshot.string().c_str());
            status = 1;
        }
        // Finalize only follows a device that StartDrawing started.
        device.Finalize();
    }
    return status;
}

// Zero and negative values are refused, so --capacity and --ticks are always at least 1 once set.
bool ReadCount(const char* text, std::int32_t& value) { return TryReadInteger(text, value) && value > 0; }

// Fills `options` from the command line; 0 to go on, else the exit status.
int ParseCommandLine(int argc, char** argv, Options& options) {
    // Every parse error prints one line to stderr and ends with status 2.
    const auto fail = [](const std::string& message) {
        std::fprintf(stderr, "xpview: %s (xpview --help lists the options)\n", message.c_str());
        return 2;
    };
    // Value options only match when a value follows. A trailing "--archive" falls through to the
    // unknown-option branch.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            // -1 asks main to exit with status 0 after the help.
            return -1;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--logo") {
            options.emitters = EmitterSource::Logo;
        } else if (arg == "--stars") {
            options.stars = true;
        } else if (arg == "--emitters" && hasValue) {
            options.emitters = EmitterSource::Bitmap;
            options.bitmap = argv[++i];
        } else if (arg == "--archive" && hasValue) {
            options.archive = argv[++i];
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            const std::string_view value = argv[++i];
            const std::size_t comma = value.find(',');
            // "1,1.5" gives x 1 and y 1.5. A missing comma or an unreadable half fails the whole
            // option.
            if (comma == std::string_view::npos || !TryReadFloat(value.substr(0, comma), options.scale.x) ||
                !TryReadFloat(value.substr(comma + 1), options.scale.y)) {
                return fail("--scale needs X,Y, for example 1,1.5");
            }
        } else if (arg == "--restart" && hasValue) {
            const std::string_view value = argv[++i];
            if (value == "tick") {
                options.restart = RestartMode::Tick;
            } else if (value == "dead") {
                options.restart = RestartMode::Dead;
            } else if (value == "once") {
                options.restart = RestartMode::Once;
            } else {
                return fail("--restart takes tick, dead or once");
            }
        } else if (arg == "--capacity" && hasValue) {
            if (!ReadCount(argv[++i], options.capacity)) return fail("--capacity needs a positive whole number");
        } else if (arg == "--ticks" && hasValue) {
            if (!ReadCount(argv[++i], options.ticks)) return fail("--ticks needs a positive whole number");
        } else if (arg == "--seconds" && hasValue) {
            // Written as a negated range test, so a NaN also fails.
            if (!TryReadFloat(argv[++i], options.seconds) || !(options.seconds > 0.0f && options.seconds < 1e6f)) {
                return fail("--seconds needs a positive number");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + std::string(arg));
        } else if (options.check) {
            options.checkFiles.emplace_back(argv[i]);
        } else if (options.document.empty()) {
            options.document = argv[i];
        } else {
            return fail("one document at a time");
        }
    }
    if (options.check) {
        // Documents named before --check are checked too.
        if (!options.document.empty()) options.checkFiles.insert(options.checkFiles.begin(), options.document);
        // An empty list here means no names at all, since a document named earlier was added just
        // above.
        if (options.checkFiles.empty()) return fail("--check needs at least one file");
        return 0;
    }
    if (options.document.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    // A screenshot is only taken by the headless run, which needs --ticks.
    if (!options.screenshot.empty() && options.ticks == 0) return fail("--screenshot needs --ticks");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // -1 (help shown) becomes status 0; positive statuses pass through.
    if (const int status = ParseCommandLine(argc, argv, options); status != 0) return status < 0 ? 0 : status;
    const bool archiveGiven = !options.archive.empty();
    // Without --archive, media.asdb in the program's folder is used.
    if (!archiveGiven) options.archive = platform::ProgramFolder() / "media.asdb";

    if (options.check) {
        platform::MediaArchive archive(options.archive);
        xpview::CheckOptions check;
        check.capacity = options.capacity;
        // An archive named on the command line that does not open ends with status 2. A missing
        // default archive only skips the image checks.
        if (archive.EnsureOpen()) {
            check.images = &archive;
        } else if (archiveGiven) {
            std::fprintf(stderr, "xpview: cannot open the archive %s\n", options.archive.string().c_str());
            return 2;
        } else {
            std::fprintf(stderr, "xpview: no media archive at %s: image records are not checked\n",
                         options.archive.string().c_str());
        }
        return xpview::RunCheck(options.checkFiles, check, stdout);
    }

    std::error_code error;
    // Checked before any device or window, so a wrong name fails fast with status 1.
    if (!fs::is_regular_file(options.document, error)) {
        std::fprintf(stderr, "xpview: no such file: %s\n", options.document.string().c_str());
        return 1;
    }
    // Checked here because Scene would quietly fall back to a single point for an unreadable
    // bitmap.
    if (options.emitters == EmitterSource::Bitmap && platform::Bitmap::FromBmp(ReadFile(options.bitmap)) == nullptr) {
        std::fprintf(stderr, "xpview: %s is not a BMP file xpview can read\n", options.bitmap.string().c_str());
        return 1;
    }
    // --ticks skips the window entirely.
    if (options.ticks > 0) return RunHeadless(options);

    platform::Application application;
    application.SetTitle("xpview");
    platform::Window window;
    if (!window.Create(ShowClientSize, "xpview: " + options.document.filename().string())) {
        std::fprintf(stderr, "xpview: the window could not be created\n");
        return 1;
    }
    // Built after the window and before Start, so CloseAfter can set its tick limit first.
    Viewer viewer(options, application, window);
    if (options.seconds > 0.0f) viewer.CloseAfter(options.seconds);
    if (!viewer.Start()) return 1;
    window.Show();
    // Blocks until Terminate, called from Esc, Q or the --seconds limit.
    application.Run();
    // Removes the event watch and timer callbacks while viewer, window and application are still
    // alive.
    viewer.Stop();
    return 0;
}

#pragma once
// Wayland desktops for the end-to-end tests: real compositors, started and
// stopped by the test in runtime folders of their own, that need no GPU and no
// display. Weston's headless backend with Xwayland inside is what a GNOME or KDE
// session gives an SDL 2 program, which takes X11 when both are offered. Natively
// the show runs in sway's headless backend: SDL 2.26 does not start where the
// compositor offers no seat, and headless weston offers none; sway does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/system/ChildProcess.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"
#include "tests/support/X11Windows.hpp"

namespace e2e {

// The output of every desktop here: room for the show's window and its frame.
inline constexpr IntSize kOutputSize{1280, 1024};
// How long a compositor or one of its tools may take for a step before the test gives up on it.
inline constexpr std::chrono::milliseconds kDesktopStepLimit{10000};

// A folder of its own under the temporary folder, mode 0700, owned by `owner`
// when given (a compositor's runtime folder must belong to the compositor's
// user); removed with everything in it. Its name is short: a socket's path may
// have 107 bytes at most.
class PrivateFolder {
public:
    explicit PrivateFolder(std::optional<uid_t> owner = std::nullopt) {
        std::string name = (fs::temp_directory_path() / "qv-wl-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) return;
        path_ = name;
        if (owner && ::chown(name.c_str(), *owner, *owner) != 0) path_.clear();
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A compositor as a child process; it is asked to end (SIGINT, as a session's end
// does) and killed only when it does not.
class CompositorProcess {
public:
    ~CompositorProcess() { Stop(); }

    [[nodiscard]] bool Start(const fs::path& program, const std::vector<std::string>& arguments,
                             const platform::ChildSetup& setup) {
        return process_.Start(program, arguments, setup);
    }
    bool Running() { return process_.Running() && !process_.WaitFor(std::chrono::milliseconds(0)); }
    const std::string& Error() const { return process_.Error(); }

    // Whether it ended by itself within the limit.
    bool Stop() {
        if (!Running()) return true;
        process_.Interrupt();
        if (process_.WaitFor(kDesktopStepLimit)) return true;
        process_.Kill();
        static_cast<void>(process_.Finish());
        return false;
    }

private:
    platform::ChildProcess process_;
};

// The show's window as the desktop reports it.
struct DesktopWindow {
    unsigned long id = 0;  // the X window, or sway's container
    std::string caption;
    IntPoint at;              // the client area's top-left on the output
    IntSize size;             // the client area
    std::string description;  // what else the desktop said of it, for messages
};

// The area of `size` at `at` of an RGBA picture; empty where it is not all inside.
inline std::vector<std::uint8_t> CutOut(const platform::DecodedPng& picture, IntPoint at, IntSize size) {
    std::vector<std::uint8_t> area;
    if (at.x < 0 || at.y < 0 || at.x + size.width > picture.size.width || at.y + size.height > picture.size.height)
        return area;
    area.reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    for (int y = at.y; y < at.y + size.height; ++y) {
        const auto row = picture.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * picture.size.width + at.x) * 4;
        area.insert(area.end(), row, row + static_cast<std::ptrdiff_t>(size.width) * 4);
    }
    return area;
}

inline bool ReadPicture(const fs::path& file, platform::DecodedPng& picture) {
    const std::string bytes = ReadFile(file);
    return platform::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), picture);
}

// A compositor with the show's way onto it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The programs it needs that are not installed.
    std::vector<std::string> Missing() const {
        std::vector<std::string> missing;
        for (const std::string& program : Programs()) {
            if (platform::FindProgram(program).empty()) missing.push_back(program);
        }
        return missing;
    }
    // Starts the compositor and waits until clients can connect; false with the
    // reason in Error().
    [[nodiscard]] virtual bool Start() = 0;
    // The variables the show gets on this desktop, on top of the test's.
    virtual std::vector<std::string> ShowEnvironment() const = 0;
    // The window of the program `pid` once the desktop shows it.
    virtual std::optional<DesktopWindow> FindWindow(long pid, Clock::duration limit,
                                                    const std::function<bool()>& giveUp) = 0;
    // What the output shows, through the compositor; false with the reason in Error().
    [[nodiscard]] virtual bool Screenshot(platform::DecodedPng& picture) = 0;
    // Closes the window the way the desktop's close button or command does.
    [[nodiscard]] virtual bool Close(const DesktopWindow& window) = 0;
    // The compositor goes away, as at the end of a session. Whether it ended by itself.
    virtual bool StopCompositor() { return compositor_.Stop(); }

    const std::string& Error() const { return error_; }

protected:
    virtual std::vector<std::string> Programs() const = 0;

    // Fails with `why` and the end of the compositor's log.
    bool Fail(const std::string& why) {
        std::string log = ReadFile(Log());
        if (log.size() > 2000) log = "..." + log.substr(log.size() - 2000);
        error_ = why + (log.empty() ? "" : "\ncompositor log:\n" + log);
        return false;
    }
    // Waits until `ready` or the compositor has ended; false with the reason then.
    bool AwaitReady(const std::string& what, const std::function<bool()>& ready) {
        const auto end = Clock::now() + kDesktopStepLimit;
        while (!ready()) {
            if (!compositor_.Running()) return Fail("the compositor ended before " + what);
            if (Clock::now() >= end)
                return Fail("no " + what + " within " + std::to_string(kDesktopStepLimit.count()) + " ms");
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // A tool run against the compositor, in the work folder, under the step limit.
    ProgramRun RunTool(const std::string& name, const std::vector<std::string>& arguments,
                       std::vector<std::string> environment) const {
        platform::ChildSetup setup;
        setup.folder = work_.Path();
        setup.environment = std::move(environment);
        return RunProgram(platform::FindProgram(name), arguments, work_.Path(), setup, kDesktopStepLimit);
    }
    fs::path Log() const { return work_ / "compositor.log"; }

    PrivateFolder work_;  // logs and screenshots
    CompositorProcess compositor_;
    std::string error_;
};

// Weston's headless backend, drawing with pixman (it draws nothing without), with
// Xwayland, which weston starts for the first X client. The show sees the
// variables of a Wayland session with X programs: WAYLAND_DISPLAY and DISPLAY.
class XwaylandInWeston : public Desktop {
public:
    ~XwaylandInWeston() override { StopCompositor(); }

    bool Start() override {
        if (!work_.Made() || !runtime_.Made()) return Fail("cannot make the runtime folders");
        platform::ChildSetup setup;
        setup.log = work_ / "compositor-output.txt";
        setup.environment = {"XDG_RUNTIME_DIR=" + runtime_.Path().string()};
        // --debug offers the screenshooter; no weston.ini of the user counts.
        const std::vector<std::string> arguments = {"--backend=headless-backend.so",
                                                    "--use-pixman",
                                                    "--xwayland",
                                                    "--debug",
                                                    "--no-config",
                                                    "--socket=" + std::string(kSocket),
                                                    "--width=" + std::to_string(kOutputSize.width),
                                                    "--height=" + std::to_string(kOutputSize.height),
                                                    "--log=" + Log().string()};
        if (!compositor_.Start(platform::FindProgram("weston"), arguments, setup)) return Fail(compositor_.Error());
        // Weston names the X display it took in its log.
        const std::regex listening("xserver listening on display (:[0-9]+)");
        if (!AwaitReady("X display", [&] {
                std::smatch match;
                const std::string log = ReadFile(Log());
                if (std::regex_search(log, match, listening)) xDisplay_ = match[1];
                return !xDisplay_.empty();
            })) {
            return false;
        }
        // The first client starts Xwayland: it answers once it is ready.
        display_ = XOpenDisplay(xDisplay_.c_str());
        if (display_ == nullptr) return Fail("Xwayland on " + xDisplay_ + " does not answer");
        XSetErrorHandler(IgnoreXError);
        return true;
    }

    std::vector<std::string> ShowEnvironment() const override {
        return {"XDG_RUNTIME_DIR=" + runtime_.Path().string(), "WAYLAND_DISPLAY=" + std::string(kSocket),
                "DISPLAY=" + xDisplay_};
    }

    std::optional<DesktopWindow> FindWindow(long pid, Clock::duration limit,
                                            const std::function<bool()>& giveUp) override {
        const std::optional<Window> found = testsupport::FindWindow(
            display_, [&](Window w) { return WindowPid(display_, w) == pid; }, limit, giveUp);
        if (!found) return std::nullopt;
        DesktopWindow window;
        window.id = *found;
        window.caption = WindowName(display_, *found);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, *found, &attributes) != 0) {
            window.size = IntSize{attributes.width, attributes.height};
        }
        // Weston keeps each X window at its place on the output.
        Window child = 0;
        XTranslateCoordinates(display_, *found, DefaultRootWindow(display_), 0, 0, &window.at.x, &window.at.y, &child);
        window.description = "X window on Xwayland " + xDisplay_;
        return window;
    }

    bool Screenshot(platform::DecodedPng& picture) override {
        // weston-screenshooter writes wayland-screenshot-<time>.png into its working
        // folder. It has been seen to hang now and then while a client drew: a second
        // try then.
        ProgramRun run = RunTool("weston-screenshooter", {}, ShowEnvironment());
        if (run.late) run = RunTool("weston-screenshooter", {}, ShowEnvironment());
        if (run.exitCode != 0) return Fail("weston-screenshooter: " + run.error + "\n" + run.output + run.errors);
        for (const fs::directory_entry& entry : fs::directory_iterator(work_.Path())) {
            if (entry.path().filename().string().rfind("wayland-screenshot-", 0) != 0) continue;
            const bool read = ReadPicture(entry.path(), picture);
            fs::remove(entry.path());
            return read || Fail("unreadable screenshot " + entry.path().string());
        }
        return Fail("weston-screenshooter wrote no picture");
    }

    bool Close(const DesktopWindow& window) override {
        SendClose(display_, window.id);
        return true;
    }

    bool StopCompositor() override {
        // Xlib ends a program whose X server goes away under an open connection.
        CloseDisplay();
        return Desktop::StopCompositor();
    }

private:
    static constexpr const char* kSocket = "qv-weston";

    std::vector<std::string> Programs() const override { return {"weston", "Xwayland", "weston-screenshooter"}; }
    void CloseDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }

    PrivateFolder runtime_;
    std::string xDisplay_;
    Display* display_ = nullptr;
};

// Sway's headless backend, drawing with pixman, without Xwayland and without
// input devices (its seat has none, but it offers one). Sway refuses to run as
// root: a root test runs it as nobody, in a runtime folder of nobody's, which
// root's clients reach all the same.
class NativeInSway : public Desktop {
public:
    ~NativeInSway() override { StopCompositor(); }

    bool Start() override {
        if (!work_.Made() || !runtime_.Made()) return Fail("cannot make the runtime folders");
        const fs::path config = runtime_ / "config";
        if (!WriteFile(config, "output HEADLESS-1 resolution " + std::to_string(kOutputSize.width) + "x" +
                                   std::to_string(kOutputSize.height) + "\nxwayland disable\n")) {
            return Fail("cannot write " + config.string());
        }
        platform::ChildSetup setup;
        setup.log = Log();
        setup.environment = {"XDG_RUNTIME_DIR=" + runtime_.Path().string(), "HOME=" + runtime_.Path().string(),
                             "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
        const fs::path sway = platform::FindProgram("sway");
        const bool started = AsRoot() ? compositor_.Start(
                                            platform::FindProgram("setpriv"),
                                            {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                                             "--clear-groups", sway.string(), "-c", config.string()},
                                            setup)
                                      : compositor_.Start(sway, {"-c", config.string()}, setup);
        if (!started) return Fail(compositor_.Error());
        // Sway names its sockets itself: wayland-N for clients, sway-ipc.*.sock for swaymsg.
        return AwaitReady("sockets", [&] {
            for (const fs::directory_entry& entry : fs::directory_iterator(runtime_.Path())) {
                const std::string name = entry.path().filename().string();
                if (!entry.is_socket()) continue;
                if (name.rfind("wayland-", 0) == 0) socket_ = name;
                if (name.rfind("sway-ipc.", 0) == 0) ipcSocket_ = entry.path();
            }
            return !socket_.empty() && !ipcSocket_.empty();
        });
    }

    std::vector<std::string> ShowEnvironment() const override {
        return {"XDG_RUNTIME_DIR=" + runtime_.Path().string(), "WAYLAND_DISPLAY=" + socket_, "SDL_VIDEODRIVER=wayland"};
    }

    std::optional<DesktopWindow> FindWindow(long pid, Clock::duration limit,
                                            const std::function<bool()>& giveUp) override {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && !giveUp()) {
            const ProgramRun run = RunTool("swaymsg", {"-r", "-t", "get_tree"}, {"SWAYSOCK=" + ipcSocket_.string()});
            const nlohmann::json tree = nlohmann::json::parse(run.output, nullptr, false);
            if (const nlohmann::json* node = FindNode(tree, pid)) return Described(*node);
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    bool Screenshot(platform::DecodedPng& picture) override {
        const fs::path file = work_ / "grim.png";
        const ProgramRun run = RunTool("grim", {"-l", "0", file.string()}, ShowEnvironment());
        if (run.exitCode != 0) return Fail("grim: " + run.error + "\n" + run.output + run.errors);
        const bool read = ReadPicture(file, picture);
        fs::remove(file);
        return read || Fail("unreadable screenshot from grim");
    }

    bool Close(const DesktopWindow& window) override {
        const ProgramRun run = RunTool("swaymsg", {"[con_id=" + std::to_string(window.id) + "]", "kill"},
                                       {"SWAYSOCK=" + ipcSocket_.string()});
        return run.exitCode == 0 || Fail("swaymsg kill: " + run.error + "\n" + run.output + run.errors);
    }

private:
    static constexpr uid_t kNobody = 65534;

    static bool AsRoot() { return ::geteuid() == 0; }
    std::vector<std::string> Programs() const override {
        std::vector<std::string> programs = {"sway", "swaymsg", "grim"};
        if (AsRoot()) programs.push_back("setpriv");
        return programs;
    }
    // A view of sway's tree: rect is its container's content area on the output,
    // window_rect the client area within it.
    static DesktopWindow Described(const nlohmann::json& node) {
        const nlohmann::json& rect = node.at("rect");
        const nlohmann::json& inner = node.at("window_rect");
        DesktopWindow window;
        window.id = node.at("id").get<unsigned long>();
        window.caption = node.value("name", "");
        window.at = IntPoint{rect.at("x").get<int>() + inner.at("x").get<int>(),
                             rect.at("y").get<int>() + inner.at("y").get<int>()};
        window.size = IntSize{inner.at("width").get<int>(), inner.at("height").get<int>()};
        window.description = node.value("type", "") + ", app_id " + node.value("app_id", "") + ", border " +
                             node.value("border", "");
        return window;
    }
    // The mapped view of the program `pid` in sway's tree, tiled or floating.
    static const nlohmann::json* FindNode(const nlohmann::json& node, long pid) {
        if (!node.is_object()) return nullptr;
        if (node.value("pid", -1L) == pid && node.value("visible", false) && node.contains("window_rect")) return &node;
        for (const char* children : {"nodes", "floating_nodes"}) {
            if (!node.contains(children)) continue;
            for (const nlohmann::json& child : node[children]) {
                if (const nlohmann::json* found = FindNode(child, pid)) return found;
            }
        }
        return nullptr;
    }

    PrivateFolder runtime_{AsRoot() ? std::optional<uid_t>(kNobody) : std::nullopt};
    std::string socket_;
    fs::path ipcSocket_;
};

}  // namespace e2e

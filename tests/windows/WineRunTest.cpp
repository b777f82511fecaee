// Runs the Windows build, unpacked from its zip, under Wine on the current X
// display (the test run provides a virtual one, and Wine's OpenGL goes through to
// the display's Mesa). Skipped, and reported so, where Wine or the zip is missing;
// where QV_REQUIRE_WINDOWS_TEST is set (CI) that is a failure instead.
//
// The zip is build-windows/quorvane-windows.zip of this tree (`make windows`), or
// the file named by QV_WINDOWS_ZIP. Wine keeps its prefix in wine-prefix beside
// the build's bin folder, or in QV_WINEPREFIX; the first run creates it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Window.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/record/FrameTolerance.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClientWidth = ShowClientSize.width;
constexpr int kClientHeight = ShowClientSize.height;

std::optional<fs::path> FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

fs::path WindowsZip() {
    if (const char* zip = std::getenv("QV_WINDOWS_ZIP")) return zip;
    return fs::path(QV_SOURCE_DIR) / "build-windows" / "quorvane-windows.zip";
}

fs::path WinePrefix() {
    if (const char* prefix = std::getenv("QV_WINEPREFIX")) return prefix;
    return fs::absolute(platform::ProgramFolder().parent_path() / "wine-prefix");
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A child program (Wine, or a program of the native build) with Wine's settings
// in its environment and its output in a file; killed if a test ends before it has.
class Program {
public:
    Program(const fs::path& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment, const fs::path& output) {
        std::vector<std::string> env = {"WINEPREFIX=" + WinePrefix().string(), "WINEARCH=win64", "WINEDEBUG=-all",
                                        // No offer to install Mono or Gecko, which the show never uses.
                                        "WINEDLLOVERRIDES=mscoree,mshtml=", "SDL_AUDIODRIVER=dummy"};
        for (const std::string& e : extraEnvironment) env.push_back(e);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const std::string& own : env) {
                replaced = replaced || entry.rfind(own.substr(0, own.find('=') + 1), 0) == 0;
            }
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> args = {program.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Wine's helpers outlive this process for a while: none may hold the test
        // runner's output open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    std::optional<int> Poll() {
        if (!status_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        }
        return status_;
    }
    std::optional<int> WaitFor(Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!Poll() && Clock::now() < end) std::this_thread::sleep_for(10ms);
        return Poll();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string TextProperty(Display* display, Window window, const char* atom) {
    XTextProperty text{};
    std::string value;
    if (XGetTextProperty(display, window, &text, XInternAtom(display, atom, False)) != 0 && text.value != nullptr) {
        value.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return value;
}

std::string WindowName(Display* display, Window window) {
    std::string name = TextProperty(display, window, "_NET_WM_NAME");
    return name.empty() ? TextProperty(display, window, "WM_NAME") : name;
}

// Wine names each X window's class after the program file.
std::string WindowClassName(Display* display, Window window) {
    XClassHint hint{};
    std::string name;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_name != nullptr) name = hint.res_name;
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return name;
}

void CollectWindows(Display* display, Window root, std::vector<Window>& out) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        CollectWindows(display, children[i], out);
    }
    if (children != nullptr) XFree(children);
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// A viewable top-level window of the Windows program with this caption.
std::optional<Window> FindProgramWindow(Display* display, const std::string& caption, Program& process,
                                        Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && !process.Poll()) {
        std::vector<Window> windows;
        CollectWindows(display, DefaultRootWindow(display), windows);
        for (Window w : windows) {
            if (WindowName(display, w) == caption && WindowClassName(display, w) == "quorvane.exe" &&
                Viewable(display, w)) {
                return w;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

void SendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// RGBA of what the screen shows in the window's area (child windows included,
// which is where Wine's OpenGL output may live).
std::vector<std::uint8_t> GrabScreenArea(Display* display, Window window, int width, int height) {
    std::vector<std::uint8_t> rgba;
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(display);
    if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) return rgba;
    XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, column, row);
            rgba.push_back(static_cast<std::uint8_t>((p & image->red_mask) >> 16));
            rgba.push_back(static_cast<std::uint8_t>((p & image->green_mask) >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p & image->blue_mask));
            rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return rgba;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What a frame of the logo phase shows, counted in window pixels.
struct FrameCensus {
    int stars = 0;                 // grey pixels away from the logo and the text
    std::set<int> starLevels;      // their distinct grey levels
    int flames = 0;                // fire-coloured pixels on the logo's band
    std::array<int, 8> flameSlices{};  // flames per eighth of the logo's width
};

// The logo's emitters cover x 22..697, y 270..379 of the back buffer,
// shown stretched over the window.
FrameCensus Count(const std::vector<std::uint8_t>& rgba) {
    constexpr double sx = double(kClientWidth) / ShowBackBufferSize.width, sy = double(kClientHeight) / ShowBackBufferSize.height;
    const int logoLeft = int(22 * sx), logoRight = int(697 * sx);
    const int logoTop = int(230 * sy), logoBottom = int(390 * sy);
    const int textTop = int((ShowBackBufferSize.height - 80) * sy);
    FrameCensus census;
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x) {
            const std::size_t p = (std::size_t(y) * kClientWidth + std::size_t(x)) * 4;
            const int r = rgba[p], g = rgba[p + 1], b = rgba[p + 2];
            const bool onLogoBand = y >= logoTop && y < logoBottom;
            if (!onLogoBand && y < textTop && r == g && g == b && r >= 24) {
                ++census.stars;
                census.starLevels.insert(r);
            }
            if (onLogoBand && x >= logoLeft && x < logoRight && r >= 128 && r >= g && g >= b && r - b >= 64) {
                ++census.flames;
                ++census.flameSlices[std::size_t((x - logoLeft) * 8 / (logoRight - logoLeft))];
            }
        }
    }
    return census;
}

// The path a Windows program sees for a file of this machine (Wine's drive Z:).
std::string WindowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    const std::string text = ReadFile(file);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The samples of a 16-bit PCM WAV file (everything after its "data" header).
std::vector<std::int16_t> WavSamples(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    std::vector<std::int16_t> samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | std::size_t{bytes[at + 7]} << 24;
        if (std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at) + 4) == "data") {
            for (std::size_t i = at + 8; i + 1 < bytes.size() && i + 1 < at + 8 + size; i += 2) {
                samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}


struct WineFixture : testing::Test {
    fs::path wine;
    fs::path unpacked;
    fs::path program;
    Display* display = nullptr;

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the Windows build is checked by the plain build's run of this test";
#endif
        // CI sets QV_REQUIRE_WINDOWS_TEST: there a missing piece is a failure, not a skip.
        const bool required = std::getenv("QV_REQUIRE_WINDOWS_TEST") != nullptr;
        const std::optional<fs::path> found = FindOnPath("wine");
        const fs::path zip = WindowsZip();
        std::string missing;
        if (!found) {
            missing = "Wine is not installed";
        } else if (!fs::exists(zip)) {
            missing = zip.string() + " is missing: make windows builds it";
        } else if ((display = XOpenDisplay(nullptr)) == nullptr) {
            missing = "no X display";
        }
        if (!missing.empty()) {
            if (required) FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        wine = *found;
        XSetErrorHandler(IgnoreXError);

        // A folder name with a blank and a letter outside ASCII, as many users' folders have.
        unpacked = fs::temp_directory_path() / ("quorvane wine-" + std::to_string(getpid()) + " Gl\xC3\xBC" "ck");
        fs::remove_all(unpacked);
        platform::MediaArchive archive(zip);
        ASSERT_TRUE(archive.EnsureOpen()) << zip;
        for (const std::string& name : archive.RecordNames()) {
            if (name.empty() || name.back() == '/') continue;
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(archive.ReadRecord(name, bytes)) << name;
            fs::create_directories((unpacked / name).parent_path());
            std::ofstream(unpacked / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        program = unpacked / "quorvane" / "quorvane.exe";
        ASSERT_TRUE(fs::exists(program)) << "the zip has no quorvane/quorvane.exe";
        ASSERT_TRUE(fs::exists(unpacked / "quorvane" / "media.asdb")) << "the zip has no media.asdb beside the program";

        // A new prefix takes a while to make; do it before anything is timed.
        Program boot(wine, {"wineboot", "--init"}, {}, unpacked / "wineboot.txt");
        const std::optional<int> booted = boot.WaitFor(300s);
        ASSERT_TRUE(booted && WIFEXITED(*booted) && WEXITSTATUS(*booted) == 0)
            << "wineboot failed:\n" << ReadFile(unpacked / "wineboot.txt");
    }

    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
        if (!wine.empty() && !unpacked.empty()) {
            // Wine's helper processes of this prefix end with its server.
            Program stop(wine.parent_path() / "wineserver", {"-k"}, {}, unpacked / "wineserver.txt");
            stop.WaitFor(30s);
        }
        if (!unpacked.empty()) fs::remove_all(unpacked);
    }
};

TEST_F(WineFixture, ShowRunsItsWindowDrawsStarsAndTheBurningLogoAndClosesCleanly) {
    const fs::path output = unpacked / "show.txt";
    Program show(wine, {program.string()}, {}, output);
    ASSERT_GT(show.Pid(), 0);
    const std::optional<Window> found = FindProgramWindow(display, "Happy Birthday Glimmerax!", show, 120s);
    ASSERT_TRUE(found) << "no window of the show appeared; Wine said:\n" << ReadFile(output);
    const Window window = *found;
    const auto shownAt = Clock::now();

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, kClientWidth);
    EXPECT_EQ(attributes.height, kClientHeight);

    std::this_thread::sleep_until(shownAt + 3s);
    const std::vector<std::uint8_t> frame = GrabScreenArea(display, window, kClientWidth, kClientHeight);
    ASSERT_EQ(frame.size(), std::size_t(kClientWidth) * kClientHeight * 4);
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / "e2e-wine.png", IntSize{kClientWidth, kClientHeight}, frame));

    const FrameCensus census = Count(frame);
    EXPECT_GE(census.stars, 200) << "too few stars";
    EXPECT_GE(census.starLevels.size(), 3u) << "the three layers of stars are not there";
    EXPECT_GE(census.flames, 10000) << "the logo is not burning";
    for (std::size_t slice = 0; slice < census.flameSlices.size(); ++slice) {
        EXPECT_GE(census.flameSlices[slice], 300) << "no fire on eighth " << slice << " of the logo";
    }

    EXPECT_FALSE(show.Poll()) << "the show ended by itself; Wine said:\n" << ReadFile(output);
    SendClose(display, window);
    const std::optional<int> status = show.WaitFor(15s);
    ASSERT_TRUE(status) << "the show did not end within 15 s of the close";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadFile(output);
}

TEST_F(WineFixture, DeviceThatCannotStartShowsTheMessageBoxAndEndsAsAFailure) {
    // Mesa then offers no 3.3 core context through Wine's OpenGL either.
    const fs::path output = unpacked / "show.txt";
    Program show(wine, {program.string()}, {"MESA_GL_VERSION_OVERRIDE=3.0"}, output);
    ASSERT_GT(show.Pid(), 0);

    // The message box is a window of the program titled with the application's
    // title; it holds the program until it is closed.
    const std::optional<Window> box = FindProgramWindow(display, "Quorvane", show, 120s);
    ASSERT_TRUE(box) << "no message box appeared; Wine said:\n" << ReadFile(output);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(show.Poll()) << "the program did not wait for the message box";
    SendClose(display, *box);

    const std::optional<int> status = show.WaitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after the message box";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string text = ReadFile(output);
    const std::string message = "Failed to initialize Asphyre device.";
    const std::size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(message, at + 1), std::string::npos) << "reported more than once:\n" << text;
}

// Both recorders play the show on the same fixed clock: the Windows build must
// give the Linux build's frames, within the tolerance of the reference images
// (at most 1% of the pixels more than 8 levels off), and the same sound.
TEST_F(WineFixture, RecordingUnderWineMatchesTheLinuxRecording) {
    const fs::path windowsRecorder = unpacked / "quorvane" / "quorvane-record.exe";
    if (!fs::exists(windowsRecorder)) GTEST_SKIP() << "the zip has no quorvane-record.exe";
    const fs::path linuxRecorder = platform::ProgramFolder() / "quorvane-record";
    ASSERT_TRUE(fs::exists(linuxRecorder)) << "build quorvane-record first";

    const fs::path linuxFrames = unpacked / "linux", windowsFrames = unpacked / "windows";
    Program linuxRun(linuxRecorder, {"--seconds", "2", "--frames", linuxFrames.string()}, {}, unpacked / "linux.txt");
    const std::optional<int> linuxStatus = linuxRun.WaitFor(300s);
    ASSERT_TRUE(linuxStatus && WIFEXITED(*linuxStatus) && WEXITSTATUS(*linuxStatus) == 0)
        << ReadFile(unpacked / "linux.txt");
    Program windowsRun(wine, {windowsRecorder.string(), "--seconds", "2", "--frames", WindowsPath(windowsFrames)}, {},
                    unpacked / "windows.txt");
    const std::optional<int> windowsStatus = windowsRun.WaitFor(600s);
    ASSERT_TRUE(windowsStatus && WIFEXITED(*windowsStatus) && WEXITSTATUS(*windowsStatus) == 0)
        << ReadFile(unpacked / "windows.txt");

    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(linuxFrames)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".png") continue;
        SCOPED_TRACE(name.string());
        platform::DecodedPng want, got;
        ASSERT_TRUE(platform::DecodePng(ReadBytes(entry.path()), want));
        ASSERT_TRUE(platform::DecodePng(ReadBytes(windowsFrames / name), got)) << "the Windows recording lacks it";
        ASSERT_EQ(got.size, want.size);
        const std::size_t pixels = std::size_t(want.size.width) * std::size_t(want.size.height);
        EXPECT_LE(DifferingPixels(got.rgba, want.rgba, kFrameToleranceLevels),
                  static_cast<std::size_t>(kFrameToleranceShare * static_cast<double>(pixels)));
        ++compared;
    }
    EXPECT_EQ(compared, 120);

    const std::vector<std::int16_t> want = WavSamples(linuxFrames / "audio.wav");
    const std::vector<std::int16_t> got = WavSamples(windowsFrames / "audio.wav");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(want.size(), 2u * 48000u * 2u) << "two seconds of 48 kHz stereo";
    int largest = 0;
    for (std::size_t i = 0; i < want.size(); ++i) largest = std::max(largest, std::abs(int{got[i]} - int{want[i]}));
    EXPECT_LE(largest, 1) << "the music differs";
}

// Ctrl-C while the encoder takes no frame and does not end: the recorder ends
// it (TerminateProcess), removes its temporary files and ends as interrupted.
// Without a real Kill it waited for ever on the encoder's full pipe. The
// stand-in encoder is built beside the Windows programs (`make windows`).
TEST_F(WineFixture, RecorderCtrlCEndsAnEncoderThatStoppedReading) {
    const fs::path windowsRecorder = unpacked / "quorvane" / "quorvane-record.exe";
    if (!fs::exists(windowsRecorder)) GTEST_SKIP() << "the zip has no quorvane-record.exe";
    const fs::path standIn = WindowsZip().parent_path() / "bin" / "stalled-encoder.exe";
    if (!fs::exists(standIn)) {
        const std::string missing = standIn.string() + " is missing: make windows builds it";
        if (std::getenv("QV_REQUIRE_WINDOWS_TEST") != nullptr) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    const fs::path encoderFolder = unpacked / "encoder", out = unpacked / "out";
    fs::create_directories(encoderFolder);
    fs::create_directories(out);
    fs::copy_file(standIn, encoderFolder / "ffmpeg.exe");

    Program recorder(wine, {windowsRecorder.string(), "--seconds", "20", "--output", WindowsPath(out / "show.mp4")},
                     {"WINEPATH=" + WindowsPath(encoderFolder)}, unpacked / "recorder.txt");
    ASSERT_GT(recorder.Pid(), 0);
    // The encoder says "stalled" into the recorder's log once it runs.
    const auto stalled = [&] {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(out, ignored)) {
            if (entry.path().extension() == ".log" && ReadFile(entry.path()).find("stalled") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    const auto end = Clock::now() + 300s;
    while (!stalled() && !recorder.Poll() && Clock::now() < end) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(stalled()) << "the stand-in encoder did not start; the recorder said:\n"
                           << ReadFile(unpacked / "recorder.txt");
    // Time for the pipe and the frame queue to fill, so that the recorder waits on them.
    std::this_thread::sleep_for(3s);
    ASSERT_FALSE(recorder.Poll()) << ReadFile(unpacked / "recorder.txt");
    // Wine hands the signal to the program as a console Ctrl-C.
    kill(recorder.Pid(), SIGINT);

    const std::optional<int> status = recorder.WaitFor(60s);
    ASSERT_TRUE(status) << "the recorder did not end within 60 s of Ctrl-C";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 130) << ReadFile(unpacked / "recorder.txt");
    EXPECT_NE(ReadFile(unpacked / "recorder.txt").find("quorvane-record: interrupted"), std::string::npos)
        << ReadFile(unpacked / "recorder.txt");
    EXPECT_TRUE(fs::is_empty(out)) << "temporary files were left behind";
    // The prefix's server ends once no program of it runs: the encoder is gone too.
    Program server(wine.parent_path() / "wineserver", {"-w"}, {}, unpacked / "wineserver-wait.txt");
    EXPECT_TRUE(server.WaitFor(60s)) << "a program of the prefix (the encoder) is still running";
}

}  // namespace

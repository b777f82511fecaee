// Runs the Windows build, unpacked from its zip, under Wine on the current X
// display (the test run provides a virtual one, and Wine's OpenGL goes through to
// the display's Mesa). Skipped, and reported so, where Wine or the zip is missing;
// where QV_REQUIRE_WINDOWS_TEST is set (CI) that is a failure instead.
//
// The zip is build-windows/quorvane-windows.zip of this tree (`make windows`), or
// the file named by QV_WINDOWS_ZIP. Wine keeps its prefix in wine-prefix beside
// the build's bin folder, or in QV_WINEPREFIX; the first run creates it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/PngCodec.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ChildProcess.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/FrameTolerance.hpp"
#include "tests/support/Programs.hpp"
#include "tests/support/X11Windows.hpp"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClientWidth = ShowClientSize.width;
constexpr int kClientHeight = ShowClientSize.height;

fs::path WindowsZip() {
    if (const char* zip = std::getenv("QV_WINDOWS_ZIP")) return zip;
    return fs::path(QV_SOURCE_DIR) / "build-windows" / "quorvane-windows.zip";
}

fs::path WinePrefix() {
    if (const char* prefix = std::getenv("QV_WINEPREFIX")) return prefix;
    return fs::absolute(platform::ProgramFolder().parent_path() / "wine-prefix");
}

// A child program (Wine, or a program of the native build) with Wine's settings
// in its environment and its output and error in one file; killed if a test
// ends before it has.
class Program : public StartedProgram {
public:
    Program(const fs::path& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment, const fs::path& output)
        : StartedProgram(program, arguments, Setup(extraEnvironment, output)) {}

private:
    static platform::ChildSetup Setup(const std::vector<std::string>& extraEnvironment, const fs::path& output) {
        platform::ChildSetup setup;
        setup.environment = {"WINEPREFIX=" + WinePrefix().string(), "WINEARCH=win64", "WINEDEBUG=-all",
                             // No offer to install Mono or Gecko, which the show never uses.
                             "WINEDLLOVERRIDES=mscoree,mshtml=", "SDL_AUDIODRIVER=dummy"};
        setup.environment.insert(setup.environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        // Wine's helpers outlive this process for a while: none may hold the test
        // runner's output open.
        setup.log = output;
        return setup;
    }
};

// A viewable top-level window of the Windows program with this caption.
std::optional<Window> FindProgramWindow(Display* display, const std::string& caption, Program& process,
                                        Clock::duration limit) {
    return FindWindow(
        display,
        [&](Window w) { return WindowName(display, w) == caption && WindowClassName(display, w) == "quorvane.exe"; },
        limit, [&] { return process.Poll().has_value(); }, 50ms);
}

// What a frame of the logo phase shows, counted in window pixels.
struct FrameCensus {
    int stars = 0;                     // grey pixels away from the logo and the text
    std::set<int> starLevels;          // their distinct grey levels
    int flames = 0;                    // fire-coloured pixels on the logo's band
    std::array<int, 8> flameSlices{};  // flames per eighth of the logo's width
};

// The fire's colours: red over green over blue, far from grey.
bool Flame(int r, int g, int b) { return r >= 128 && r >= g && g >= b && r - b >= 64; }

// Flame-coloured pixels of the window's columns x0..x1 (excluded) on the logo's rows.
int FlamesBetween(const std::vector<std::uint8_t>& rgba, int x0, int x1) {
    const int top = int(230.0 * kClientHeight / ShowBackBufferSize.height);
    const int bottom = int(390.0 * kClientHeight / ShowBackBufferSize.height);
    int flames = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, kClientWidth); ++x) {
            const std::size_t p = (std::size_t(y) * kClientWidth + std::size_t(x)) * 4;
            flames += Flame(rgba[p], rgba[p + 1], rgba[p + 2]) ? 1 : 0;
        }
    }
    return flames;
}

// The logo's emitters cover x 22..697, y 270..379 of the back buffer,
// shown stretched over the window.
FrameCensus Count(const std::vector<std::uint8_t>& rgba) {
    constexpr double sx = double(kClientWidth) / ShowBackBufferSize.width,
                     sy = double(kClientHeight) / ShowBackBufferSize.height;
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
            if (onLogoBand && x >= logoLeft && x < logoRight && Flame(r, g, b)) {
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

// The samples of a 16-bit PCM WAV file (everything after its "data" header).
std::vector<std::int16_t> WavSamples(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    std::vector<std::int16_t> samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                                 std::size_t{bytes[at + 7]} << 24;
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
        const fs::path found = platform::FindProgram("wine");
        const fs::path zip = WindowsZip();
        std::string missing;
        if (found.empty()) {
            missing = "Wine is not installed";
        } else if (!fs::exists(zip)) {
            missing = zip.string() + " is missing: make windows builds it";
        } else if ((display = OpenDisplay()) == nullptr) {
            missing = "no X display";
        }
        if (!missing.empty()) {
            if (required) FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        wine = found;

        // A folder name with a blank and a letter outside ASCII, as many users' folders have.
        unpacked = fs::temp_directory_path() / ("quorvane wine-" + std::to_string(getpid()) +
                                                " Gl\xC3\xBC"
                                                "ck");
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
        ASSERT_TRUE(booted && *booted == 0) << "wineboot failed:\n" << ReadFile(unpacked / "wineboot.txt");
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
    EXPECT_TRUE(
        platform::EncodePng(platform::ProgramFolder() / "e2e-wine.png", IntSize{kClientWidth, kClientHeight}, frame));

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
    EXPECT_EQ(*status, 0) << ReadFile(output);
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
    EXPECT_GT(*status, 0) << "not a failure exit";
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
    ASSERT_TRUE(linuxStatus && *linuxStatus == 0) << ReadFile(unpacked / "linux.txt");
    Program windowsRun(wine, {windowsRecorder.string(), "--seconds", "2", "--frames", WindowsPath(windowsFrames)}, {},
                       unpacked / "windows.txt");
    const std::optional<int> windowsStatus = windowsRun.WaitFor(600s);
    ASSERT_TRUE(windowsStatus && *windowsStatus == 0) << ReadFile(unpacked / "windows.txt");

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

// A greeting for a name beyond ASCII, made by the zip's quorvane-greeting.exe
// with the faces it carries: its archive holds, to the byte, what the Linux
// program makes of the same greeting (the same faces, and the same versions of
// FreeType, HarfBuzz, FriBidi and utf8proc), and its folder plays under Wine:
// the show's window has the greeting's caption, and the name burns where the
// logo record's lettering lies, not where GLIMMERAX would.
struct GreetingCase {
    const char* what;
    const char* name;
    friend void PrintTo(const GreetingCase& c, std::ostream* out) { *out << c.what; }
};

struct WineGreeting : WineFixture, testing::WithParamInterface<GreetingCase> {};

TEST_P(WineGreeting, IsMadeAsOnLinuxAndItsFolderPlays) {
    const GreetingCase& c = GetParam();
    const fs::path maker = unpacked / "quorvane" / "quorvane-greeting.exe";
    ASSERT_TRUE(fs::exists(maker)) << "the zip has no quorvane-greeting.exe";
    const fs::path linuxMaker = platform::ProgramFolder() / "quorvane-greeting";
    ASSERT_TRUE(fs::exists(linuxMaker)) << "build quorvane-greeting first";

    const fs::path windowsOut = unpacked / "windows-greeting", linuxOut = unpacked / "linux-greeting";
    Program windowsRun(wine, {maker.string(), "--name", c.name, "--out", WindowsPath(windowsOut)}, {},
                       unpacked / "windows-greeting.txt");
    const std::optional<int> windowsStatus = windowsRun.WaitFor(300s);
    ASSERT_TRUE(windowsStatus && *windowsStatus == 0) << ReadFile(unpacked / "windows-greeting.txt");
    Program linuxRun(linuxMaker, {"--name", c.name, "--out", linuxOut.string()}, {}, unpacked / "linux-greeting.txt");
    const std::optional<int> linuxStatus = linuxRun.WaitFor(300s);
    ASSERT_TRUE(linuxStatus && *linuxStatus == 0) << ReadFile(unpacked / "linux-greeting.txt");
    for (const char* file : {"quorvane.exe", "libsndfile-1.dll", "media.asdb"}) {
        EXPECT_TRUE(fs::is_regular_file(windowsOut / file)) << "the greeting's folder has no " << file;
    }

    platform::MediaArchive made(windowsOut / "media.asdb"), wanted(linuxOut / "media.asdb");
    ASSERT_TRUE(made.EnsureOpen()) << made.Error();
    ASSERT_TRUE(wanted.EnsureOpen()) << wanted.Error();
    ASSERT_EQ(made.RecordNames(), wanted.RecordNames());
    for (const std::string& record : wanted.RecordNames()) {
        std::vector<std::uint8_t> got, want;
        ASSERT_TRUE(made.ReadRecord(record, got));
        ASSERT_TRUE(wanted.ReadRecord(record, want));
        EXPECT_TRUE(got == want) << record << " differs from the Linux program's";
    }

    // The columns of the window the lettering's emitters stand on: the logo's
    // black pixels, from column ShowLogoLeft of the frame.
    std::vector<std::uint8_t> logoRecord;
    ASSERT_TRUE(made.ReadRecord("logo.bmp", logoRecord));
    const std::unique_ptr<platform::Bitmap> logo = platform::Bitmap::FromBmp(logoRecord);
    ASSERT_NE(logo, nullptr);
    int first = logo->Width(), last = -1;
    for (int x = 0; x < logo->Width(); ++x)
        for (int y = 0; y < logo->Height(); ++y)
            if (logo->Pixel(x, y) == 0) first = std::min(first, x), last = std::max(last, x);
    ASSERT_LE(first, last) << "the logo has no lettering";
    const auto windowColumn = [](double frameColumn) {
        return int(frameColumn * kClientWidth / ShowBackBufferSize.width);
    };
    const int left = windowColumn(ShowLogoLeft + first), right = windowColumn(ShowLogoLeft + last + 1);

    const fs::path output = unpacked / "greeting-show.txt";
    Program show(wine, {(windowsOut / "quorvane.exe").string()}, {}, output);
    const std::optional<Window> found = FindProgramWindow(display, std::string("Happy Birthday ") + c.name + "!", show,
                                                          120s);
    ASSERT_TRUE(found) << "no window with the greeting's caption appeared; Wine said:\n" << ReadFile(output);
    const auto shownAt = Clock::now();
    // Near the end of the logo's five seconds, when the cake has slid past the left and the middle.
    std::this_thread::sleep_until(shownAt + 4200ms);
    const std::vector<std::uint8_t> frame = GrabScreenArea(display, *found, kClientWidth, kClientHeight);
    ASSERT_EQ(frame.size(), std::size_t(kClientWidth) * kClientHeight * 4);
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / ("e2e-wine-greeting-" + std::string(c.what) + ".png"),
                                    IntSize{kClientWidth, kClientHeight}, frame));
    EXPECT_GT(FlamesBetween(frame, left, right), 2000)
        << "the name does not burn in columns " << left << " to " << right;
    ASSERT_GT(left, 100) << "the lettering reaches where GLIMMERAX begins";
    EXPECT_LT(FlamesBetween(frame, 20, left - 40), 100) << "fire where GLIMMERAX would burn";

    SendClose(display, *found);
    const std::optional<int> status = show.WaitFor(15s);
    ASSERT_TRUE(status) << "the show did not end within 15 s of the close";
    EXPECT_EQ(*status, 0) << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Names, WineGreeting,
                         testing::Values(GreetingCase{"latin", "Zo\u00EB"}, GreetingCase{"han", "\u674E\u5A1C"},
                                         GreetingCase{"arabic", "\u0644\u064A\u0644\u0649"}),
                         testsupport::NameFromPrinted());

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
    recorder.Interrupt();

    const std::optional<int> status = recorder.WaitFor(60s);
    ASSERT_TRUE(status) << "the recorder did not end within 60 s of Ctrl-C";
    EXPECT_EQ(*status, 130) << ReadFile(unpacked / "recorder.txt");
    EXPECT_NE(ReadFile(unpacked / "recorder.txt").find("quorvane-record: interrupted"), std::string::npos)
        << ReadFile(unpacked / "recorder.txt");
    EXPECT_TRUE(fs::is_empty(out)) << "temporary files were left behind";
    // The prefix's server ends once no program of it runs: the encoder is gone too.
    Program server(wine.parent_path() / "wineserver", {"-w"}, {}, unpacked / "wineserver-wait.txt");
    EXPECT_TRUE(server.WaitFor(60s)) << "a program of the prefix (the encoder) is still running";
}

}  // namespace

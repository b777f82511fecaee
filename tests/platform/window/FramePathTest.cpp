// How frames reach the window (platform::ChooseFramePath) over the renderers,
// drivers and X servers the show meets, and the reasons in the start-up trace;
// and why a window cannot be shown (platform::MissingDisplay), in the terms of
// the variables that name a display, with the X server's refusal asked for
// beside a thread that writes on stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/DisplayCheck.hpp"
#include "platform/window/FramePath.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/PrivateXServer.hpp"

namespace {

using platform::FramePath;
using platform::FramePathFacts;

// Each row's facts are, in order, a renderer string, a vendor string, a flag, a driver name and
// two flags. The llvmpipe rows turn the third, fifth and sixth fields off one at a time, and each
// of those rows expects DriverSwap.
TEST(ChooseFramePath, SharedMemoryOnlyForASoftwareRasteriserThroughEglOnALocalServerWithMitShm) {
    // The renderer string is never just "llvmpipe". So these rows can only pass if the software
    // renderer is recognised inside a longer name with its version suffix.
    constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case {
        const char* name;
        FramePathFacts facts;
        FramePath expected;
        const char* reasonNames;  // a piece the trace's reason must hold
    };
    const Case cases[] = {
        {"llvmpipe", {kLlvmpipe, "Mesa", true, "swrast", true, true}, FramePath::SharedMemory, "llvmpipe"},
        {"softpipe", {"softpipe", "Mesa", true, "swrast", true, true}, FramePath::SharedMemory, "softpipe"},
        {"classic swrast",
         {"Software Rasterizer", "Mesa Project", true, "", true, true},
         FramePath::SharedMemory,
         "Software Rasterizer"},
        {"zink on lavapipe",
         {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", "Mesa", true, "zink", true, true},
         FramePath::SharedMemory,
         "zink"},
        {"renderer unnamed, EGL's software driver",
         {"", "", true, "swrast", true, true},
         FramePath::SharedMemory,
         "unnamed"},
        {"Intel GPU",
         {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", true, "iris", true, true},
         FramePath::DriverSwap,
         "UHD Graphics 620"},
        {"AMD GPU",
         {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", "AMD", true, "radeonsi", true, true},
         FramePath::DriverSwap,
         "Radeon"},
        {"NVIDIA GPU",
         {"NVIDIA GeForce GTX 1660/PCIe/SSE2", "NVIDIA Corporation", true, "", true, true},
         FramePath::DriverSwap,
         "GeForce"},
        {"a virtual machine's GPU",
         {"virgl (Mesa Intel(R) UHD Graphics 620)", "Mesa", true, "virtio_gpu", true, true},
         FramePath::DriverSwap,
         "virgl"},
        {"llvmpipe on a remote display",
         {kLlvmpipe, "Mesa", true, "swrast", false, true},
         FramePath::DriverSwap,
         "network"},
        {"llvmpipe on a server without MIT-SHM",
         {kLlvmpipe, "Mesa", true, "swrast", true, false},
         FramePath::DriverSwap,
         "MIT-SHM"},
        {"llvmpipe through GLX, which shares memory itself",
         {kLlvmpipe, "Mesa", false, "", true, true},
         FramePath::DriverSwap,
         "not EGL"},
        {"a GPU on a remote display",
         {"NVIDIA GeForce GTX 1660/PCIe/SSE2", "NVIDIA", true, "", false, false},
         FramePath::DriverSwap,
         "GeForce"},
    };
    // EXPECT rather than ASSERT, so every row is checked and each failure prints the row's name
    // with the reason that was given.
    for (const Case& c : cases) {
        const platform::FramePathChoice choice = platform::ChooseFramePath(c.facts);
        EXPECT_EQ(choice.path, c.expected) << c.name << ": " << choice.reason;
        // The reason must quote the fact that decided the path. For example, the empty-renderer
        // row must say "unnamed" instead of quoting an empty string.
        EXPECT_NE(choice.reason.find(c.reasonNames), std::string::npos) << c.name << ": " << choice.reason;
        // The reason has to fit on a single line of the trace.
        EXPECT_EQ(choice.reason.find('\n'), std::string::npos) << c.name;
    }
}

// By the rows, the four strings are: the driver ended on, the drivers asked for, the X display,
// and the Wayland display.
TEST(MissingDisplay, NamesTheDisplayThatCannotBeOpenedUnlessTheUserAskedForNone) {
    struct Case {
        const char* name;
        platform::VideoFacts facts;
        // The X server's reason. It appears after "cannot open the X display :N: " in the expected
        // text.
        const char* x11Refusal;
        const char* expected;  // empty: the window can be shown
    };
    // If "offscreen" is asked for, alone or inside a comma list, there is no message even when a
    // display is set. Landing on offscreen or dummy without asking gives one.
    const Case cases[] = {
        {"X11", {"x11", "", ":0", ""}, "", ""},
        {"Wayland", {"wayland", "", "", "wayland-0"}, "", ""},
        {"a text console's DRM", {"kmsdrm", "", "", ""}, "", ""},
        {"nothing set",
         {"offscreen", "", "", ""},
         "",
         "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"the dummy driver by itself",
         {"dummy", "", "", ""},
         "",
         "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"asked for offscreen", {"offscreen", "offscreen", "", ""}, "", ""},
        {"asked for it among others", {"offscreen", "x11,offscreen", ":0", ""}, "", ""},
        {"asked for another that did not start",
         {"offscreen", "x11off", ":5", ""},
         "no X server answers there",
         "cannot open the X display :5: no X server answers there"},
        {"X display without a server",
         {"offscreen", "", ":99", ""},
         "no X server answers there (Connection refused)",
         "cannot open the X display :99: no X server answers there (Connection refused)"},
        {"Wayland display that is gone",
         {"offscreen", "", "", "wayland-9"},
         "",
         "cannot open the Wayland display wayland-9"},
        {"both gone",
         {"offscreen", "", ":99", "wayland-9"},
         "the X server refused the connection",
         "cannot open the X display :99: the X server refused the connection; nor the Wayland display wayland-9"},
    };
    // Only the facts and the given refusal are inputs, so no display is opened here.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MissingDisplay(c.facts, c.x11Refusal), c.expected) << c.name;
    }
}

// A server that refuses the program has its reason written on stderr by the X
// library, once already when SDL tried: asking again leaves it out. What any
// other thread writes meanwhile (the GL driver's loading runs beside it) stays.
TEST(X11DisplayRefusal, LeavesOutTheXLibrarysReasonAndNothingElse) {
    const testsupport::ScratchFolder scratch;
    const auto cookie = scratch / "cookie";
    // The server uses this cookie, so a client without it is refused.
    testsupport::WriteCookieFile(cookie);
    testsupport::PrivateXServer guarded({"-auth", cookie.string(), "-nolisten", "tcp"}, scratch.Path());
    // Without the server there is no refusal to test. Errors() shows why it did not start.
    ASSERT_TRUE(guarded.Started()) << guarded.Errors();
    // No cookie for this program; set before the other thread starts.
    const char* authority = std::getenv("XAUTHORITY");
    // Kept so XAUTHORITY can be restored afterwards. nullopt means it was unset, and it is unset
    // again instead of being set to an empty value.
    const std::optional<std::string> savedAuthority = authority != nullptr ? std::optional<std::string>(authority)
                                                                           : std::nullopt;
    ::setenv("XAUTHORITY", (scratch / "nothing").c_str(), 1);

    ::testing::internal::CaptureStderr();
    // stop ends the writer. written counts the lines already written in full and paces the main
    // thread.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The writer numbers its lines, so any line lost from the captured stderr shows up as a gap.
    std::thread other([&] {
        for (int n = 0; !stop.load(); ++n) {
            const std::string line = "line " + std::to_string(n) + "\n";
            // A short or failed write ends the writer, so written never counts a partial line.
            if (::write(STDERR_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            // Stored only after the write, so written never runs ahead of stderr.
            written.store(n + 1);
        }
    });
    // The other thread writes before, while and after the server is asked, a few times over.
    std::vector<std::string> refusals;
    // Before each of the three asks, wait for 100 more lines, so the writer is busy before and
    // during X11DisplayRefusal.
    for (int i = 0; i < 3; ++i) {
        const int before = written.load();
        while (written.load() < before + 100) std::this_thread::yield();
        // The server's number joined to ":" gives a display name such as ":5".
        refusals.push_back(platform::X11DisplayRefusal(":" + guarded.Number()));
    }
    // A further 100 lines after the last answer check that output written after it also survives.
    const int atAnswer = written.load();
    while (written.load() < atAnswer + 100) std::this_thread::yield();
    // Stop and join before reading the capture, so no line is written after it has been read.
    stop.store(true);
    other.join();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (savedAuthority) {
        ::setenv("XAUTHORITY", savedAuthority->c_str(), 1);
    } else {
        ::unsetenv("XAUTHORITY");
    }

    for (const std::string& refusal : refusals) {
        // rfind at position 0 is a prefix test: each answer must start with this text, and more
        // may follow.
        EXPECT_EQ(refusal.rfind("the X server refused the connection", 0), 0u) << refusal;
    }
    // next is the number expected on the writer's next line, and missing adds up the gaps.
    int next = 0;
    int missing = 0;
    std::vector<std::string> foreign;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        // Any other line is foreign. That is where the X library's reason would show if it were
        // not left out.
        if (line.rfind("line ", 0) != 0) {
            foreign.push_back(line);
            continue;
        }
        // Skips the five characters of "line ".
        const int n = std::stoi(line.substr(5));
        missing += n - next;
        next = n + 1;
    }
    // Lines lost after the last one seen. With written at 350 and next at 348, missing grows by 2.
    missing += written.load() - next;
    EXPECT_EQ(missing, 0) << "of " << written.load() << " lines of the other thread";
    // The printed foreign lines show exactly what was left in.
    EXPECT_TRUE(foreign.empty()) << ::testing::PrintToString(foreign);
}

}  // namespace

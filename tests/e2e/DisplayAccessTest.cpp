// The show where no window can be shown, and on a display reached over the
// network. Without a display it must not run unseen: it says in one line on
// stderr which display it could not open and how to record the show instead,
// and ends at once with status 1. The displays that cannot be opened are real:
// no variable set, a number no server answers on, and a server of the test's own
// that admits only clients with its cookie. Over TCP, as from another machine,
// frames go through the driver's swap, never through shared memory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <sstream>

#include "tests/support/PrivateXServer.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

// A display number with no server: no socket and no lock file of one.
std::string FreeDisplayNumber() {
    for (int n = 150;; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock")) return number;
    }
}

// Lines of a text, without empty ones.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST(WithoutADisplay, ShowEndsAtOnceSayingWhichDisplayAndHowToRecordInstead) {
    const ScratchFolder scratch;
    const fs::path cookie = scratch / "cookie";
    WriteCookieFile(cookie);
    PrivateXServer guarded({"-auth", cookie.string(), "-nolisten", "tcp"}, scratch.Path());
    ASSERT_TRUE(guarded.Started()) << guarded.Errors();
    const std::string nobody = FreeDisplayNumber();
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string says;
    };
    // No folder for Wayland's socket either, as in a remote shell; XAUTHORITY
    // names a file with no cookie.
    const Case cases[] = {
        {"no display at all",
         {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
         "quorvane: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "to record the show instead: quorvane-record --output quorvane.mp4"},
        {"no X server on the display",
         {"DISPLAY=:" + nobody, "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
         "quorvane: cannot open the X display :" + nobody + ": no X server answers there"},
        {"the X server refuses the program",
         {"DISPLAY=:" + guarded.Number(), "XAUTHORITY=" + (scratch / "nothing").string(),
          "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
         "quorvane: cannot open the X display :" + guarded.Number() + ": the X server refused the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = scratch / "stderr.txt";
        ShowProcess show(c.environment, errors);
        ASSERT_GT(show.Pid(), 0);
        const std::optional<int> status = show.WaitFor(5s);
        ASSERT_TRUE(status) << "the show did not end";
        EXPECT_EQ(*status, 1);
        const std::string text = ReadFile(errors);
        std::vector<std::string> own;
        for (const std::string& line : Lines(text)) {
            if (line.rfind("quorvane", 0) == 0 || line.rfind("Quorvane", 0) == 0) own.push_back(line);
        }
        ASSERT_EQ(own.size(), 1u) << text;
        EXPECT_EQ(own[0].rfind(c.says, 0), 0u) << text;
        EXPECT_NE(own[0].find("quorvane-record"), std::string::npos) << text;
        // Nothing else, but for what the X library says of a refusal (the server's reason).
        if (c.environment.size() == 3) {
            EXPECT_EQ(Lines(text).size(), 1u) << text;
        }
    }
}

using FramePathFixture = DisplayTest;

// The start-up trace tells the way the frames take, and why.
TEST_F(FramePathFixture, FramesGoThroughSharedMemoryOnlyOnALocalConnection) {
    const ScratchFolder scratch;
    PrivateXServer overTcp({"-listen", "tcp"}, scratch.Path());
    ASSERT_TRUE(overTcp.Started()) << overTcp.Errors();
    struct Case {
        const char* name;
        std::string display;
        const char* way;
    };
    const Case cases[] = {
        {"the test's display, through a local socket", std::getenv("DISPLAY"),
         "frames through shared memory: llvmpipe"},
        {"a display reached over TCP", "localhost:" + overTcp.Number(),
         "frames through the driver's swap: the X server is reached over the network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = scratch / "stderr.txt";
        ShowProcess show({"DISPLAY=" + c.display, "QUORVANE_TRACE_STARTUP=1"}, errors);
        ASSERT_GT(show.Pid(), 0);
        const auto end = Clock::now() + 20s;
        while (ReadFile(errors).find("first frame shown") == std::string::npos && !show.Poll() && Clock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
        const std::string text = ReadFile(errors);
        EXPECT_NE(text.find("first frame shown"), std::string::npos) << text;
        EXPECT_NE(text.find(c.way), std::string::npos) << text;
        EXPECT_EQ(text.find("frames through", text.find("frames through") + 1), std::string::npos)
            << "chosen more than once:\n"
            << text;
    }
}

}  // namespace

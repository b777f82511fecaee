// Runs the real show on the current X display (the test run provides a virtual
// one), finds its window through Xlib, looks at what it draws and at the icon it
// gives the desktop, and closes it the way a window manager does.
#include <gtest/gtest.h>

#include "platform/graphics/PngCodec.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/e2e/ShowPictures.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

using DisplayFixture = DisplayTest;

TEST_F(DisplayFixture, ShowOpensItsWindowDrawsMovingStarsAndClosesCleanly) {
    ShowProcess show({}, {});
    ASSERT_GT(show.Pid(), 0);
    const std::optional<Window> found = FindShowWindow(display, show.Pid(), 10s);
    ASSERT_TRUE(found) << "no window of the show appeared";
    const Window window = *found;
    const auto shownAt = Clock::now();

    EXPECT_EQ(WindowName(display, window), "Happy Birthday Glimmerax!");
    // The icon of task bars and window lists: the build's icon record, pixel for
    // pixel (_NET_WM_ICON: width, height, then ARGB rows top to bottom).
    platform::DecodedPng icon;
    ASSERT_TRUE(platform::DecodePng(ReadBytes(MediaRecordPath("icon.image")), icon));
    EXPECT_EQ(icon.size, (IntSize{64, 64}));
    const std::vector<long> shown = CardinalProperty(display, window, "_NET_WM_ICON");
    ASSERT_GE(shown.size(), 2u) << "the window has no icon";
    ASSERT_EQ(IntSize(static_cast<int>(shown[0]), static_cast<int>(shown[1])), icon.size);
    ASSERT_EQ(shown.size(), 2u + icon.rgba.size() / 4);
    int differing = 0;
    for (std::size_t i = 0; i < icon.rgba.size() / 4; ++i) {
        const std::uint8_t* p = &icon.rgba[i * 4];
        const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                                   static_cast<unsigned long>(p[1]) << 8 | p[2];
        differing += (static_cast<unsigned long>(shown[2 + i]) & 0xFFFFFFFFul) != argb;
    }
    EXPECT_EQ(differing, 0);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(attributes.width, ShowClientSize.width);
    EXPECT_EQ(attributes.height, ShowClientSize.height);

    std::this_thread::sleep_until(shownAt + 2s);
    const std::vector<std::uint8_t> first = Grab(display, window, ShowClientSize.width, ShowClientSize.height);
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint8_t> second = Grab(display, window, ShowClientSize.width, ShowClientSize.height);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(ShowClientSize.width) * ShowClientSize.height * 4u);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / "e2e-show.png", ShowClientSize, first));

    ExpectStars(first);
    EXPECT_NE(first, second) << "the stars did not move";

    EXPECT_FALSE(show.Poll()) << "the show ended by itself";
    SendClose(display, window);
    const std::optional<int> status = show.WaitFor(1s);
    ASSERT_TRUE(status) << "the show did not end within 1 s of the close";
    EXPECT_EQ(*status, 0);
}

TEST_F(DisplayFixture, DeviceThatCannotStartIsReportedOnceAndEndsTheShowAsAFailure) {
    // The GL driver then offers no 3.3 core context, so the device cannot start.
    const ScratchFolder scratch;
    const fs::path errors = scratch / "stderr.txt";
    ShowProcess show({"MESA_GL_VERSION_OVERRIDE=3.0"}, errors);
    ASSERT_GT(show.Pid(), 0);

    const std::optional<int> status = WaitClosingMessages(show, 10s);
    ASSERT_TRUE(status) << "the show did not end";
    EXPECT_GT(*status, 0) << "not a failure exit";

    const std::string text = ReadFile(errors);
    const std::string message = "Failed to initialize Asphyre device.";
    const std::size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(message, at + 1), std::string::npos) << "reported more than once:\n" << text;
    // The box keeps to its sentence; the line before it on stderr gives the cause,
    // written before the box came up: the version needed and the version the
    // driver offers, through EGL and then through GLX on the window made again.
    const std::size_t lineStart = text.rfind('\n', at);
    ASSERT_NE(lineStart, std::string::npos) << text;
    const std::size_t causeStart = lineStart == 0 ? 0 : text.rfind('\n', lineStart - 1) + 1;
    const std::string cause = text.substr(causeStart, lineStart - causeStart);
    EXPECT_EQ(cause.rfind("quorvane: through EGL: OpenGL 3.3 core needed", 0), 0u) << text;
    EXPECT_NE(cause.find("; through GLX: OpenGL 3.3 core needed"), std::string::npos) << text;
    EXPECT_NE(cause.find("OpenGL 3.0"), std::string::npos) << text;
}

}  // namespace

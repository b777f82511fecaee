// platform::Window: placement in the work area, the message box without a
// display, and on a display: a hidden fixed-size window with a GL
// drawable, its caption, closing, the window made again through GLX, the X
// connection's facts, and the frames it shows (the scaled back buffer,
// shared-memory frames pixel for pixel).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>  // with SDL's X11 support this brings in Xlib
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/window/SharedMemoryFrame.hpp"
#include "platform/window/Window.hpp"
#include "tests/support/X11Windows.hpp"

using platform::CentreInWorkArea;
using platform::WorkArea;

namespace {

TEST(CentreInWorkArea, PlacesTheWindowInTheMiddleOrAtZero) {
    struct Case {
        const char* name;
        WorkArea area;
        IntSize outer;
        IntPoint expected;
    };
    const Case cases[] = {
        {"even surplus", {0, 0, 1280, 1024}, {820, 640}, {230, 192}},
        {"offset work area", {100, 40, 1280, 984}, {820, 640}, {330, 212}},
        {"odd surplus puts the extra pixel right and below", {10, 20, 821, 641}, {810, 610}, {15, 35}},
        {"equal size", {50, 60, 810, 610}, {810, 610}, {50, 60}},
        {"too narrow goes to 0, not to the left edge", {200, 30, 800, 1000}, {810, 610}, {0, 225}},
        {"too low goes to 0, not to the top edge", {30, 200, 1000, 600}, {810, 610}, {125, 0}},
        {"too small both ways", {-100, -50, 10, 10}, {810, 610}, {0, 0}},
        {"negative origin of a second screen", {-1280, 0, 1280, 1024}, {810, 610}, {-1045, 207}},
        {"empty work area", {0, 0, 0, 0}, {1, 1}, {0, 0}},
        // The outer size counts the frame: 810 × 610 with borders 4, 4, 30, 4, below a top bar.
        {"frame included", {0, 32, 1280, 992}, {818, 644}, {231, 206}},
        {"frame included, odd surplus", {0, 0, 1280, 1024}, {817, 641}, {231, 191}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentreInWorkArea(c.area, c.outer), c.expected) << c.name;
    }
}

TEST(MessageBox, WithoutADisplayReturnsAndLeavesTheTextOnStderr) {
    // Take the display away for this process only; SDL opens its own connection
    // for the box, from these variables, at the time of the call.
    std::string display = SDL_getenv("DISPLAY") != nullptr ? SDL_getenv("DISPLAY") : "";
    std::string wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr ? SDL_getenv("WAYLAND_DISPLAY") : "";
    SDL_setenv("DISPLAY", "", 1);
    SDL_setenv("WAYLAND_DISPLAY", "", 1);
    ::testing::internal::CaptureStderr();
    platform::ShowMessageBox("Quorvane", "Failed to initialize Asphyre device.", nullptr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    SDL_setenv("DISPLAY", display.c_str(), 1);
    SDL_setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_NE(printed.find("Failed to initialize Asphyre device."), std::string::npos) << printed;
}

// These need a display (the test runner provides a virtual one).
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.Create(IntSize{810, 610}, "Happy Birthday Glimmerax!")) {
            GTEST_SKIP() << "no display: " << window_.Error();
        }
    }
    // The show's device on this window, which is then shown.
    bool StartDeviceAndShow(platform::Device& device) {
        device.SetWindow(&window_);
        if (!platform::StartDevice(device, IntSize{713, 609})) return false;
        window_.Show();
        return true;
    }
    platform::Window window_;
};

TEST_F(WindowFixture, StartsHiddenFixedInSizeWithAGlDrawable) {
    EXPECT_EQ(window_.ClientSize(), (IntSize{810, 610}));
    const IntSize outer = window_.OuterSize();
    EXPECT_GE(outer.width, 810);
    EXPECT_GE(outer.height, 610);
    const Uint32 flags = SDL_GetWindowFlags(window_.Handle());
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_NE(window_.Id(), 0u);
}

TEST_F(WindowFixture, CaptionCanBeReadAndChanged) {
    EXPECT_EQ(window_.Caption(), "Happy Birthday Glimmerax!");
    window_.SetCaption("Quorvane");
    EXPECT_EQ(window_.Caption(), "Quorvane");
}

TEST_F(WindowFixture, CentresInTheWorkAreaOfItsDisplay) {
    const WorkArea area = window_.DesktopWorkArea();
    ASSERT_GT(area.width, 0);
    ASSERT_GT(area.height, 0);
    const IntPoint where = CentreInWorkArea(area, window_.OuterSize());
    window_.SetPosition(where);
    EXPECT_EQ(window_.Position(), where);
}

TEST_F(WindowFixture, CloseAsksTheLoopToEnd) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    window_.Close();
    bool closed = false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == window_.Id()) {
            closed = true;
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(quit);
}

// The window of a device that EGL cannot serve is made again through GLX, as it
// was: caption, size, hidden, the frame hints and the icon; the device then starts on it.
TEST_F(WindowFixture, WindowMadeAgainThroughGlxKeepsWhatItWasAndServesTheDevice) {
    if (!window_.GlThroughX11Egl()) GTEST_SKIP() << "the window's OpenGL is not EGL's here";
    const std::vector<std::uint8_t> icon(16 * 16 * 4, 200);
    window_.SetIcon(IntSize{16, 16}, icon);
    window_.SetCaption("Quorvane");
    window_.SetPosition(IntPoint{40, 50});
    ASSERT_TRUE(window_.RemakeThroughGlx()) << window_.Error();
    EXPECT_FALSE(window_.GlThroughX11Egl());
    EXPECT_EQ(window_.Caption(), "Quorvane");
    EXPECT_EQ(window_.ClientSize(), (IntSize{810, 610}));
    EXPECT_EQ(window_.Position(), (IntPoint{40, 50}));
    EXPECT_TRUE(SDL_GetWindowFlags(window_.Handle()) & SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_.Handle(), &info));
    EXPECT_EQ(testsupport::LongsProperty(info.info.x11.display, info.info.x11.window, "_MOTIF_WM_HINTS").size(), 5u);
    const std::vector<long> shownIcon = testsupport::CardinalProperty(info.info.x11.display, info.info.x11.window,
                                                                      "_NET_WM_ICON");
    ASSERT_EQ(shownIcon.size(), 2u + 16 * 16);
    EXPECT_EQ(shownIcon[0], 16);
    EXPECT_EQ(shownIcon[2] & 0xFFFFFFFF, 0xC8C8C8C8);
    platform::Device device;
    ASSERT_TRUE(StartDeviceAndShow(device)) << device.Error();
    EXPECT_FALSE(window_.RemakeThroughGlx()) << "a window of GLX is not made again";
}

// The virtual display is this machine's, through a local socket, and shares memory.
TEST_F(WindowFixture, ConnectionToTheVirtualDisplayIsLocalAndSharesMemory) {
    EXPECT_TRUE(platform::SharedMemoryFrame::ConnectionIsLocal(window_.Handle()));
    EXPECT_TRUE(platform::SharedMemoryFrame::ServerSharesMemory(window_.Handle()));
    EXPECT_FALSE(platform::SharedMemoryFrame::ConnectionIsLocal(nullptr));
}

TEST_F(WindowFixture, DeviceRendersIntoTheWindowsContext) {
    platform::Device device;
    ASSERT_TRUE(StartDeviceAndShow(device));
    platform::Canvas canvas;
    device.Render(
        0xFF000000,
        [&] {
            canvas.DrawPoint(Point2{700, 2}, 0xFFFFFFFF);
        },
        canvas);
    const auto pixels = device.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 713u * 609 * 4);
    EXPECT_EQ(pixels[(2 * 713 + 700) * 4], 255);
    EXPECT_EQ(pixels[(2 * 713 + 699) * 4], 0);
}

// Waits up to two seconds for the server to map the window.
bool AwaitViewable(Display* display, ::Window window) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (testsupport::Viewable(display, window)) return true;
        SDL_Delay(10);
    }
    return false;
}

// What the window shows is the back buffer scaled with the linear filter of the
// scaled read-back (which recordings use). The two targets differ in format and
// the driver rounds filter weights for each, so a level of difference here and
// there is the driver's; a flip, a shift, a wrong filter or edges wrapped round
// would differ by far more. Noise makes every filter weight count.
TEST_F(WindowFixture, WindowShowsTheBackBufferAsTheScaledReadBackGivesIt) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_.Handle(), &info) || info.subsystem != SDL_SYSWM_X11) {
        GTEST_SKIP() << "the window's pixels are read through X11";
    }
    platform::Device device;
    ASSERT_TRUE(StartDeviceAndShow(device));

    std::vector<std::uint8_t> noise(256 * 256 * 4);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    const platform::Image image("noise", IntSize{256, 256}, IntSize{}, noise, false);
    platform::Canvas canvas;
    const auto draw = [&] {
        canvas.UseImagePattern(&image, 0);
        const Quad whole{{Point2{0, 0}, Point2{713, 0}, Point2{713, 609}, Point2{0, 609}}};
        canvas.DrawTexturedQuad(whole, Colour4::Uniform(0xFFFFFFFF), EffectBlend);
    };
    // Frames put on a window the server has not mapped yet are dropped: drawn once
    // it shows, and twice, as the show's first frame goes out before that.
    ASSERT_TRUE(AwaitViewable(info.info.x11.display, info.info.x11.window));
    device.Render(0xFF000000, draw, canvas);
    device.Render(0xFF000000, draw, canvas);
    device.Finish();
    XSync(info.info.x11.display, False);

    const std::vector<std::uint8_t> scaled = device.ReadBackBufferScaled(IntSize{810, 610});
    ASSERT_EQ(scaled.size(), 810u * 610 * 4);
    struct ImageRelease {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    const std::unique_ptr<XImage, ImageRelease> shown(
        XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, 810, 610, AllPlanes, ZPixmap));
    ASSERT_NE(shown, nullptr);
    int largest = 0;
    for (int y = 0; y < 610; ++y) {
        for (int x = 0; x < 810; ++x) {
            const unsigned long pixel = XGetPixel(shown.get(), x, y);
            const int got[3] = {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                static_cast<int>(pixel & 0xFF)};
            const std::uint8_t* want = &scaled[(static_cast<std::size_t>(y) * 810 + static_cast<std::size_t>(x)) * 4];
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(got[c] - want[c]));
        }
    }
    EXPECT_LE(largest, 1);
}

// The frame put through shared memory lands on the window pixel for pixel, top
// row first, blue in the lowest byte; a frame of no size is not made.
TEST_F(WindowFixture, SharedMemoryFramePutsItsPixelsOnTheWindowAsWritten) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_.Handle(), &info) || info.subsystem != SDL_SYSWM_X11) {
        GTEST_SKIP() << "shared memory frames are X11's";
    }
    EXPECT_EQ(platform::SharedMemoryFrame::For(window_.Handle(), IntSize{0, 610}), nullptr);
    const IntSize size{810, 610};
    const auto frame = platform::SharedMemoryFrame::For(window_.Handle(), size);
    ASSERT_NE(frame, nullptr) << "the virtual display shares memory with its clients";
    ASSERT_EQ(frame->Size(), size);
    const auto expected = [](int x, int y) {
        return static_cast<unsigned long>(((x + y) & 0xFF) << 16 | (y & 0xFF) << 8 | (x & 0xFF));
    };
    window_.Show();
    ASSERT_TRUE(AwaitViewable(info.info.x11.display, info.info.x11.window));
    struct ImageRelease {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    // Put again while the window does not show it yet: a window manager may still
    // be framing it.
    int wrong = -1;
    for (int attempt = 0; attempt < 50 && wrong != 0; ++attempt) {
        std::uint8_t* pixels = frame->PixelsToWrite();
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * size.width + x) * 4;
                pixel[0] = static_cast<std::uint8_t>(x);
                pixel[1] = static_cast<std::uint8_t>(y);
                pixel[2] = static_cast<std::uint8_t>(x + y);
                pixel[3] = 0;
            }
        }
        frame->Put();
        XSync(info.info.x11.display, False);
        const std::unique_ptr<XImage, ImageRelease> shown(
            XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, size.width, size.height, AllPlanes, ZPixmap));
        if (shown == nullptr) {
            SDL_Delay(20);
            continue;
        }
        wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) wrong += (XGetPixel(shown.get(), x, y) & 0xFFFFFF) != expected(x, y);
        }
        if (wrong != 0) SDL_Delay(20);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from what was written";
}

}  // namespace

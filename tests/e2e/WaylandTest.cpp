// The show on Wayland desktops, each a real compositor the test starts and stops:
// through Xwayland in weston (what GNOME or KDE give an SDL 2 program) and natively
// in sway. The window is read through the compositor, its picture is the
// compositor's screenshot, and the compositor closes it. Skipped where a
// compositor is not installed, unless QV_REQUIRE_WAYLAND_TEST is set (CI).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/graphics/PngCodec.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/e2e/ShowPictures.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/e2e/WaylandDesktops.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

struct DesktopCase {
    const char* name;
    std::function<std::unique_ptr<Desktop>()> make;
    // The show's exit status when the compositor goes away under it.
    int statusWhenCompositorGoes;
};
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

const DesktopCase kDesktops[] = {
    // Xlib ends a program whose X server has gone with status 1.
    {"XwaylandInWeston", [] { return std::make_unique<XwaylandInWeston>(); }, 1},
    // SDL reports the lost connection as a quit, and the show ends as when closed.
    {"NativeInSway", [] { return std::make_unique<NativeInSway>(); }, 0},
};

class WaylandDesktops : public testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ShowProgram())) << "build the show first";
        desktop = GetParam().make();
        const std::vector<std::string> missing = desktop->Missing();
        if (!missing.empty()) {
            std::string names;
            for (const std::string& name : missing) names += " " + name;
            if (std::getenv("QV_REQUIRE_WAYLAND_TEST") != nullptr) {
                FAIL() << "not installed:" << names << " (required here: QV_REQUIRE_WAYLAND_TEST is set)";
            }
            GTEST_SKIP() << "not installed:" << names;
        }
        ASSERT_TRUE(desktop->Start()) << desktop->Error();
    }

    // The show's window once the desktop shows it.
    std::optional<DesktopWindow> AwaitShowWindow(ShowProcess& show) {
        return desktop->FindWindow(show.Pid(), 10s, [&] { return show.Poll().has_value(); });
    }

    std::unique_ptr<Desktop> desktop;
    ScratchFolder scratch;
};

TEST_P(WaylandDesktops, ShowKeepsCaptionAndSizeDrawsTheBurningLogoAndEndsWhenTheDesktopClosesIt) {
    const fs::path errors = scratch / "stderr.txt";
    ShowProcess show(desktop->ShowEnvironment(), errors);
    ASSERT_GT(show.Pid(), 0);
    const std::optional<DesktopWindow> window = AwaitShowWindow(show);
    ASSERT_TRUE(window) << "no window of the show appeared\n" << ReadFile(errors);
    const auto shownAt = Clock::now();
    SCOPED_TRACE(window->description);

    EXPECT_EQ(window->caption, "Happy Birthday Glimmerax!");
    EXPECT_EQ(window->size.width, ShowClientSize.width);
    EXPECT_EQ(window->size.height, ShowClientSize.height);

    // Two screenshots: the logo burning among the stars, and the next picture differs.
    std::this_thread::sleep_until(shownAt + 2s);
    platform::DecodedPng first, second;
    ASSERT_TRUE(desktop->Screenshot(first)) << desktop->Error();
    ASSERT_TRUE(desktop->Screenshot(second)) << desktop->Error();
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / ("e2e-" + std::string(GetParam().name) + ".png"),
                                    first.size, first.rgba));
    const std::vector<std::uint8_t> early = CutOut(first, window->at, ShowClientSize);
    const std::vector<std::uint8_t> later = CutOut(second, window->at, ShowClientSize);
    ASSERT_FALSE(early.empty()) << "the window at " << window->at.x << ", " << window->at.y << " is not on the output";
    ExpectStars(early);
    ExpectBurningLogo(early);
    EXPECT_NE(early, later) << "the picture did not change";

    EXPECT_FALSE(show.Poll()) << "the show ended by itself\n" << ReadFile(errors);
    ASSERT_TRUE(desktop->Close(*window)) << desktop->Error();
    const std::optional<int> status = show.WaitFor(5s);
    ASSERT_TRUE(status) << "the show did not end within 5 s of the close";
    EXPECT_EQ(*status, 0) << ReadFile(errors);
}

TEST_P(WaylandDesktops, ShowEndsWhenTheCompositorGoesAway) {
    const fs::path errors = scratch / "stderr.txt";
    ShowProcess show(desktop->ShowEnvironment(), errors);
    ASSERT_GT(show.Pid(), 0);
    ASSERT_TRUE(AwaitShowWindow(show)) << "no window of the show appeared\n" << ReadFile(errors);
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(show.Poll()) << "the show ended by itself\n" << ReadFile(errors);

    desktop->StopCompositor();
    const std::optional<int> status = show.WaitFor(10s);
    ASSERT_TRUE(status) << "the show did not end within 10 s of its compositor";
    EXPECT_EQ(*status, GetParam().statusWhenCompositorGoes) << ReadFile(errors);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktops, testing::ValuesIn(kDesktops),
                         [](const testing::TestParamInfo<DesktopCase>& info) { return info.param.name; });

}  // namespace

// A greeting made by quorvane-greeting for a name beyond ASCII, played by the
// show placed beside its archive: the window has the greeting's caption, the
// name burns in the logo where GLIMMERAX would have filled the width, and the
// greeting scrolls along the bottom.
#include <gtest/gtest.h>

#include "platform/graphics/PngCodec.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/e2e/ShowPictures.hpp"
#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

constexpr int kWidth = ShowClientSize.width;
constexpr int kHeight = ShowClientSize.height;

using GreetingShow = DisplayTest;

TEST_F(GreetingShow, AMadeGreetingOpensWithItsCaptionItsNameBurningAndItsTextScrolling) {
    const ScratchFolder scratch;
    platform::ChildSetup setup;
    setup.folder = scratch.Path();
    const ProgramRun made = RunProgram(BuiltProgram("quorvane-greeting"), {"--name", "Zoë", "--out", "zoe"},
                                       scratch.Path(), setup);
    ASSERT_EQ(made.exitCode, 0) << made.errors;

    const fs::path errors = scratch / "stderr.txt";
    ShowProcess show({}, errors, scratch / "zoe" / "quorvane");
    ASSERT_GT(show.Pid(), 0);
    const std::optional<Window> window = FindShowWindow(display, show.Pid(), 10s);
    ASSERT_TRUE(window) << "no window of the show appeared: " << ReadFile(errors);
    const auto shownAt = Clock::now();
    EXPECT_EQ(WindowName(display, *window), "Happy Birthday Zoë!");

    std::this_thread::sleep_until(shownAt + 2s);
    const std::vector<std::uint8_t> early = Grab(display, *window, kWidth, kHeight);
    std::this_thread::sleep_for(500ms);
    const std::vector<std::uint8_t> later = Grab(display, *window, kWidth, kHeight);
    ASSERT_EQ(early.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(later.size(), early.size());

    // ZOË burns centred in the logo's box (frame columns 273 to 446, the window's
    // 310 to 507), where GLIMMERAX reached from column 25 to 792. Looked at near
    // the end of the logo's five seconds, when the cake has slid past the left
    // and the middle.
    std::this_thread::sleep_until(shownAt + 4200ms);
    const std::vector<std::uint8_t> logo = Grab(display, *window, kWidth, kHeight);
    ASSERT_EQ(logo.size(), early.size());
    EXPECT_TRUE(platform::EncodePng(platform::ProgramFolder() / "e2e-greeting.png", IntSize{kWidth, kHeight}, logo));
    EXPECT_GT(Count(logo, 310, 260, 508, 390, FireColoured), 3000) << "the name does not burn";
    EXPECT_LT(Count(logo, 20, 260, 250, 390, FireColoured), 100) << "fire where GLIMMERAX would burn";

    // The greeting along the bottom, moved on between the two grabs.
    int changed = 0;
    for (int y = 540; y < 605; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += Purple(PixelAt(early, x, y)) != Purple(PixelAt(later, x, y)) ? 1 : 0;
    EXPECT_GT(Count(early, 0, 540, kWidth, 605, Purple), 500);
    EXPECT_GT(changed, 100) << "the text did not scroll";

    EXPECT_FALSE(show.Poll()) << "the show ended by itself: " << ReadFile(errors);
    SendClose(display, *window);
    const std::optional<int> status = show.WaitFor(2s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

}  // namespace

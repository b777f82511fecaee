// The loop: window timers firing on their 16 ms grid whatever the frames take, and
// platform::Application dispatching them between frames, ending on quit, close or
// Terminate, and passing resizes on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/audio/AudioEngine.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/WindowTimer.hpp"

namespace {

using platform::WindowTimer;

TEST(WindowTimer, FiresOnceAnIntervalHasPassedAndRestartsWhenEnabled) {
    WindowTimer timer;
    std::vector<std::uint64_t> fired;
    std::uint64_t now = 0;
    timer.SetHandler([&] { fired.push_back(now); });
    timer.SetInterval(16);

    // Disabled: never.
    for (now = 0; now <= 100; now += 4) timer.Poll(now);
    EXPECT_TRUE(fired.empty());

    timer.SetEnabled(true);
    for (now = 100; now <= 170; now += 4) timer.Poll(now);  // starts at 100
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{116, 132, 148, 164}));

    // Re-enabling starts the interval afresh.
    fired.clear();
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    for (now = 1000; now <= 1020; now += 5) timer.Poll(now);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{1020}));

    // An interval of 0 never fires.
    fired.clear();
    timer.SetInterval(0);
    for (now = 2000; now <= 2100; ++now) EXPECT_FALSE(timer.Poll(now));
    EXPECT_TRUE(fired.empty());
}

// The loop polls once after each frame. Whatever the frames take, the timer stays on
// its 16 ms grid from the start (at 0): a poll fires when a multiple of 16 has come
// since the previous poll, and the multiples one long frame passed merge into one
// firing.
TEST(WindowTimer, KeepsItsRhythmWhateverTheFramesTake) {
    const struct {
        const char* name;
        std::vector<std::uint64_t> polls;
        std::vector<std::uint64_t> fired;
    } cases[] = {
        {"6 ms frames", {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96}, {18, 36, 48, 66, 84, 96}},
        {"10 ms frames", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {20, 40, 50, 70, 80, 100}},
        {"16 ms frames", {0, 16, 32, 48, 64}, {16, 32, 48, 64}},
        // Each frame passes two or three due times; each fires once.
        {"40 ms frames", {0, 40, 80, 120, 160}, {40, 80, 120, 160}},
        // 48, 64 and 80 merge into the firing at 85; the next is due at 96, not at 101.
        {"a stall between short frames", {0, 5, 10, 15, 20, 25, 30, 35, 85, 90, 95, 100, 105}, {20, 35, 85, 100}},
    };
    for (const auto& c : cases) {
        WindowTimer timer;
        std::vector<std::uint64_t> fired;
        std::uint64_t now = 0;
        timer.SetHandler([&] { fired.push_back(now); });
        timer.SetInterval(16);
        timer.SetEnabled(true);
        for (const std::uint64_t t : c.polls) {
            now = t;
            timer.Poll(now);
        }
        EXPECT_EQ(fired, c.fired) << c.name;
    }
}

TEST(Application, DispatchesDueTimersAndToleratesRemovalFromAHandler) {
    platform::Application app;
    WindowTimer a, b;
    int firedA = 0, firedB = 0;
    a.SetInterval(10);
    b.SetInterval(10);
    a.SetEnabled(true);
    b.SetEnabled(true);
    a.SetHandler([&] {
        ++firedA;
        app.RemoveTimer(b);
    });
    b.SetHandler([&] { ++firedB; });
    app.AddTimer(a);
    app.AddTimer(a);  // registered once
    app.AddTimer(b);
    app.DispatchTimers(0);
    app.DispatchTimers(10);  // a fires and removes b
    app.DispatchTimers(30);
    EXPECT_EQ(firedA, 2);
    EXPECT_EQ(firedB, 0);
    app.RemoveTimer(a);
    app.DispatchTimers(100);
    EXPECT_EQ(firedA, 2);
}

void Push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event event{};
    event.type = type;
    event.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(Application, LoopEndsOnQuitWindowCloseOrTerminate) {
    for (int how = 0; how < 3; ++how) {
        platform::Application app;
        int frames = 0;
        app.Timer().SetOnTimer([&] { ++frames; });
        app.Timer().SetEnabled(true);
        ASSERT_TRUE(app.Step());
        EXPECT_EQ(frames, 1) << "an enabled frame timer draws on every pass";

        if (how == 0) Push(SDL_QUIT);
        if (how == 1) Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
        if (how == 2) app.Terminate();
        EXPECT_FALSE(app.Step()) << "case " << how;
        EXPECT_TRUE(app.Terminated());
        EXPECT_EQ(frames, 1) << "no frame once the loop ends";
        app.Run();  // returns at once
    }
}

TEST(Application, DisabledTimerDrawsNothingAndResizeReachesTheHandler) {
    platform::Application app;
    int frames = 0, resizes = 0;
    app.Timer().SetOnTimer([&] { ++frames; });
    app.SetResizeHandler([&] { ++resizes; });
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED);
    EXPECT_TRUE(app.Step());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(resizes, 1);
}

// The page hidden: passes draw nothing and fire no timer, events are still
// taken, and shown again the show goes on without catching up the hidden time.
TEST(Application, HiddenPagePausesFramesAndTimersAndDoesNotCatchUp) {
    platform::Application app;
    std::uint64_t now = 0;
    constexpr std::uint64_t kPerSecond = 1000;
    app.Timer() = platform::FrameTimer([&] { return now; }, kPerSecond, [](std::uint32_t) {});
    int frames = 0, ticks = 0, fired = 0, resizes = 0;
    app.Timer().SetOnProcess([&] { ++ticks; });
    app.Timer().SetOnTimer([&] {
        ++frames;
        app.Timer().Process();
    });
    app.Timer().SetEnabled(true);
    app.SetResizeHandler([&] { ++resizes; });
    WindowTimer timer;
    timer.SetInterval(1);
    timer.SetEnabled(true);
    timer.SetHandler([&] { ++fired; });
    app.AddTimer(timer);

    ASSERT_TRUE(app.Step());
    now += 60;  // 3.6 ticks: three run
    ASSERT_TRUE(app.Step());
    ASSERT_EQ(ticks, 3);
    SDL_Delay(3);  // the window timer is due on SDL's clock
    app.SetPageHidden(true);
    EXPECT_TRUE(app.PageHidden());
    EXPECT_TRUE(platform::AudioEngine::OutputsPaused());
    const int framesBefore = frames, firedBefore = fired;
    for (int i = 0; i < 5; ++i) {
        now += 1000;
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED);
        EXPECT_TRUE(app.Step());
    }
    EXPECT_EQ(frames, framesBefore);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(fired, firedBefore);
    EXPECT_EQ(resizes, 5) << "events are still taken";

    app.SetPageHidden(false);
    EXPECT_FALSE(platform::AudioEngine::OutputsPaused());
    now += 20;  // 1.2 ticks since the page was shown, with the 0.6 kept: one runs; the hidden seconds count for nothing
    SDL_Delay(3);
    ASSERT_TRUE(app.Step());
    EXPECT_EQ(frames, framesBefore + 1);
    EXPECT_EQ(ticks, 4);
    EXPECT_GT(fired, firedBefore);
    app.RemoveTimer(timer);
}

TEST(Application, RunFiresWindowTimersBetweenFrames) {
    platform::Application app;
    WindowTimer timer;
    int frames = 0, fired = 0, framesAtFirstFire = -1;
    timer.SetInterval(2);
    timer.SetEnabled(true);
    timer.SetHandler([&] {
        if (++fired == 1) framesAtFirstFire = frames;
        if (fired == 3) app.Terminate();
    });
    app.AddTimer(timer);
    app.Timer().SetOnTimer([&] { ++frames; });
    app.Timer().SetEnabled(true);
    app.Run();
    EXPECT_EQ(fired, 3);
    EXPECT_GE(framesAtFirstFire, 1);
    app.RemoveTimer(timer);
}

}  // namespace

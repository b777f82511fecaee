// The show's own program on the fixed clock (as the web page runs it for a
// tick) against the recorder: the same state and the same frame at the tick
// where it stops. Tick 600 lies in the main phase, where the bounce follows the
// peak meter, so the music and the timers must be stepped in the recorder's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/FixedClock.hpp"
#include "record/RecordSession.hpp"
#include "show/Unit1.hpp"
#include "tests/support/FrameTolerance.hpp"

namespace {

constexpr std::int64_t kTick = 600;

struct ShownState {
    std::int32_t tickCount = 0;
    std::int32_t mainPhase = 0;
    std::int32_t bounceAlpha = 0;
    std::vector<std::uint8_t> frame;
};

std::vector<std::uint8_t> Opaque(std::vector<std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

TEST(FixedClockShow, StopsOnTheRecordersFrameOfItsTick) {
    ShownState recorded;
    {
        TRecordSession session;
        ASSERT_TRUE(session.Start()) << session.Error();
        std::vector<float> audio;
        while (session.Frame() < kTick) session.PlayFrame(false, audio);
        session.Render(true);
        const TForm1& form = session.Form();
        recorded = {form.TickCount, form.MainPhase, form.BounceAlpha, session.BackBuffer()};
    }
    ASSERT_EQ(recorded.mainPhase, 1) << "the tick no longer lies in the main phase";

    // As the show's program starts: a fresh application, the form with the sound
    // device asked for, then passes of the loop until the clock stops.
    ResetRandomInt();
    ResetRandomFloat();
    platform::Application application;
    application.UseFixedClock(kTick);
    ASSERT_TRUE(platform::FixedClockRunning());
    TForm1 form(application, TFormOptions{nullptr, platform::AudioEngine::Output::Device},
                [](const std::string& text) { ADD_FAILURE() << text; });
    form.FormCreate();
    ASSERT_FALSE(form.DeviceFailed()) << form.DeviceError();
    EXPECT_FALSE(form.Music.AudioSystem->HasOutputDevice()) << "the fixed clock opened a sound device";
    while (application.FixedFrame() <= kTick) ASSERT_TRUE(application.Step());
    // Stopped: further passes draw nothing and run no tick.
    const std::int32_t ticksAtStop = form.TickCount;
    const std::uint64_t framesAtStop = form.FramesDrawn();
    ASSERT_TRUE(application.Step());
    EXPECT_EQ(form.TickCount, ticksAtStop);
    EXPECT_EQ(form.FramesDrawn(), framesAtStop);
    EXPECT_EQ(framesAtStop, static_cast<std::uint64_t>(kTick + 1));

    // The frame of tick N was drawn before tick N + 1 ran.
    EXPECT_EQ(ticksAtStop, recorded.tickCount + 1);
    EXPECT_EQ(form.MainPhase, recorded.mainPhase);
    EXPECT_EQ(form.BounceAlpha, std::min(recorded.bounceAlpha + 2, 120));
    const std::vector<std::uint8_t> frame = Opaque(form.Device()->ReadBackBuffer());
    ASSERT_EQ(frame.size(), recorded.frame.size());
    EXPECT_EQ(DifferingPixels(frame, recorded.frame, 0), 0u) << "the frames of tick " << kTick << " differ";
    form.FormDestroy();
}

}  // namespace

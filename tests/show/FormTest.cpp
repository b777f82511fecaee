// The show's form, TForm1, on a hidden window: a device that fails, the state and
// timers after FormCreate, the media read ahead giving the same start, the stars'
// frames and ticks, FormDestroy and the exit button.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "greeting/Greeting.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/MediaReadAhead.hpp"
#include "show/Unit1.hpp"
#include "starfield/Starfield.hpp"

namespace {

// A form on a real (hidden) window of the design size, with its messages collected.
struct FormFixture : testing::Test {
    platform::Application app;
    platform::Window window;
    std::vector<std::string> messages;

    void SetUp() override {
        if (!window.Create(ShowClientSize, "")) GTEST_SKIP() << "no display: " << SDL_GetError();
    }
    std::unique_ptr<TForm1> MakeForm() {
        return std::make_unique<TForm1>(app, window, [this](const std::string& text) { messages.push_back(text); });
    }
};

TEST(FormDeviceFailure, ReportsOnceEndsTheLoopAndDrawsNothing) {
    platform::Application app;
    platform::Window neverCreated;  // no drawable: the device cannot start
    std::vector<std::string> messages;
    {
        TForm1 form(app, neverCreated, [&](const std::string& text) { messages.push_back(text); });
        form.FormCreate();

        EXPECT_EQ(messages, std::vector<std::string>{"Failed to initialize Asphyre device."});
        EXPECT_TRUE(form.DeviceFailed());
        EXPECT_EQ(form.DeviceError(), "the window does not exist");
        EXPECT_TRUE(app.Terminated());
        EXPECT_FALSE(app.Timer().Enabled());
        EXPECT_FALSE(form.peaktimer.Enabled());
        // Steps after the device's are skipped: no star field, images, font or state.
        EXPECT_EQ(form.StarField(), nullptr);
        EXPECT_EQ(form.Images()->Count(), 0);
        EXPECT_EQ(form.FontIndex, -1);
        EXPECT_EQ(form.LogoAlpha, 0);
        EXPECT_EQ(form.AnimPanel.ClientWidth(), 713);

        app.Run();
        EXPECT_EQ(form.FramesDrawn(), 0u);
        form.FormDestroy();
        EXPECT_EQ(form.Device(), nullptr);
    }
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FormFixture, StartUpSetsTheShowStateAndStartsTheTimers) {
    auto form = MakeForm();
    ResetRandomInt();
    form->FormCreate();
    ASSERT_FALSE(form->DeviceFailed());
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(window.Caption(), "Happy Birthday Glimmerax!");
    EXPECT_EQ(window.Position(), platform::CentreInWorkArea(window.DesktopWorkArea(), window.OuterSize()));
    EXPECT_EQ(form->Device()->Width(), 713);
    EXPECT_EQ(form->Device()->Height(), 609);
    EXPECT_TRUE(form->Device()->Ready());
    EXPECT_EQ(form->Archive()->FileName(), platform::ProgramFolder() / "media.asdb");
    EXPECT_NE(form->Images()->FindImage("particles.image"), nullptr);
    EXPECT_NE(form->Images()->FindImage("font1.image"), nullptr);
    EXPECT_EQ(form->FontIndex, 0);
    EXPECT_NE(form->Fonts()->FontAt(form->FontIndex), nullptr);

    // Values read from the panel at its design size, before FormResize.
    EXPECT_EQ(form->PanelCentre, (IntPoint{356, 304}));
    EXPECT_EQ(form->BounceX, 356);
    EXPECT_EQ(form->BounceRight, 713);
    EXPECT_EQ(form->ScrollPos, (Point2{713.0f, 555.0f}));
    EXPECT_EQ(form->ScrollStartX, 713.0f);
    EXPECT_EQ(form->TextColours[0], 0xFFC742FEu);
    EXPECT_EQ(form->TextColours[1], 0xFF360243u);
    EXPECT_EQ(form->GreetingText, JoinGreetingLines(DefaultGreeting().lines));
    EXPECT_EQ(form->LogoAlpha, 255);
    EXPECT_EQ(form->MainPhase, 0);
    EXPECT_EQ(form->BounceAlpha, 0);
    EXPECT_EQ(form->VectorAlpha, 0);
    EXPECT_EQ(form->ShotAngle, 1.0f);
    EXPECT_EQ(form->TickCount, 0);
    // Then the panel fills the client area, and stays so on a second resize.
    EXPECT_EQ(form->AnimPanel.ClientWidth(), 810);
    EXPECT_EQ(form->AnimPanel.ClientHeight(), 610);
    form->FormResize();
    EXPECT_EQ(form->AnimPanel.ClientWidth(), 810);
    EXPECT_EQ(form->AnimPanel.ClientHeight(), 610);

    // The star field takes the device size and the first draws of the sequence.
    const TStarField& field = *form->StarField();
    EXPECT_EQ(field.StarCount, 400);
    EXPECT_EQ(field.Width, 713);
    EXPECT_EQ(field.Height, 609);
    EXPECT_EQ(field.Layer1Alpha, 128);
    EXPECT_EQ(field.Layer2Alpha, 192);
    EXPECT_EQ(field.Layer3Alpha, 255);
    ResetRandomInt();
    EXPECT_EQ(field.Star(0).X, RandomInt(713));
    EXPECT_EQ(field.Star(0).Y, RandomInt(609));

    const platform::FrameTimer& timer = app.Timer();
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Rate(), 60.0);
    EXPECT_EQ(timer.MaxFrameRate(), 4000);
    EXPECT_TRUE(form->peaktimer.Enabled());
    EXPECT_EQ(form->peaktimer.Interval(), 16u);
}

// The media decoded on a worker give the form exactly the images and the music it
// makes without one, and the form lets go of the worker's results once started.
TEST_F(FormFixture, ReadAheadGivesTheSameStartAndIsLetGoOnceStarted) {
    struct Started {
        std::vector<std::string> names;
        std::vector<std::vector<std::uint8_t>> pixels;
        std::vector<IntSize> patterns;
        bool songPlaying = false;
    };
    const auto start = [this](TMediaReadAhead* readAhead) {
        Started started;
        TForm1 form(app, TFormOptions{&window, platform::AudioEngine::Output::None, readAhead},
                    [this](const std::string& text) { messages.push_back(text); });
        form.FormCreate();
        EXPECT_FALSE(form.DeviceFailed());
        EXPECT_FALSE(form.MediaMissing());
        for (std::int32_t i = 0; i < form.Images()->Count(); ++i) {
            const platform::Image* image = form.Images()->ImageAt(i);
            started.names.push_back(image->Name());
            started.pixels.push_back(image->Pixels());
            started.patterns.push_back(image->PatternSize());
        }
        started.songPlaying = form.Music.AudioSystem && form.Music.AudioSystem->IsPlaying(form.Music.SongChannel);
        form.FormDestroy();
        return started;
    };
    const Started without = start(nullptr);
    Started with;
    {
        auto readAhead = std::make_unique<TMediaReadAhead>(platform::ProgramFolder() / "media.asdb");
        with = start(readAhead.get());
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(with.names, (std::vector<std::string>{"particles.image", "font1.image", "shot.image"}));
    EXPECT_EQ(with.names, without.names);
    EXPECT_EQ(with.patterns, without.patterns);
    EXPECT_TRUE(with.pixels == without.pixels);
    EXPECT_TRUE(without.songPlaying);
    EXPECT_TRUE(with.songPlaying);

    // A form whose read-ahead is gone decodes for itself (a hook left pointing at
    // it would read freed memory here).
    std::unique_ptr<TForm1> form;
    {
        TMediaReadAhead readAhead(platform::ProgramFolder() / "media.asdb");
        form = std::make_unique<TForm1>(app, TFormOptions{&window, platform::AudioEngine::Output::None, &readAhead},
                                        [this](const std::string& text) { messages.push_back(text); });
        form->FormCreate();
    }
    EXPECT_GE(form->Images()->AddImageFromArchive("shot.image", *form->Archive(), true), 0);
    form->Music.StartModule(*form->Archive());  // started already: nothing happens
    std::vector<std::uint8_t> song;
    ASSERT_TRUE(form->Archive()->ReadRecord("song.mod", song));
    platform::SoundHandle again;
    EXPECT_TRUE(form->Music.AudioSystem->CreateStreamFromMemory(song.data(), song.size(), again));
    form->FormDestroy();
}

TEST_F(FormFixture, FramesShowTheStarsInThreeGreyLevelsAndTicksMoveThem) {
    auto form = MakeForm();
    form->FormCreate();
    ASSERT_FALSE(form->DeviceFailed());
    std::vector<std::int32_t> startX;
    for (std::int32_t i = 0; i < 400; ++i) startX.push_back(form->StarField()->Star(i).X);

    // The first frame runs no tick.
    ASSERT_TRUE(app.Step());
    EXPECT_EQ(form->FramesDrawn(), 1u);
    for (std::int32_t i = 0; i < 400; ++i) ASSERT_EQ(form->StarField()->Star(i).X, startX[i]) << "star " << i;

    const std::vector<std::uint8_t> pixels = form->Device()->ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 713u * 609u * 4u);
    std::set<int> levels;
    int lit = 0;
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
        if (pixels[p] == 0 && pixels[p + 1] == 0 && pixels[p + 2] == 0) continue;
        ++lit;
        EXPECT_EQ(pixels[p], pixels[p + 1]);
        EXPECT_EQ(pixels[p], pixels[p + 2]);
        levels.insert(pixels[p]);
    }
    EXPECT_GT(lit, 380);  // 400 stars, a few sharing a pixel
    EXPECT_LE(lit, 400);
    EXPECT_EQ(levels, (std::set<int>{128, 192, 255}));

    // A few real-time passes later some ticks have run and moved every star.
    const std::uint64_t until = SDL_GetTicks64() + 200;
    while (SDL_GetTicks64() < until && app.Step()) {
    }
    EXPECT_GT(form->FramesDrawn(), 1u);
    int moved = 0;
    for (std::int32_t i = 0; i < 400; ++i) moved += form->StarField()->Star(i).X != startX[i];
    EXPECT_EQ(moved, 400);
}

TEST_F(FormFixture, DestroyReleasesEverythingAndStopsTheFrames) {
    auto form = MakeForm();
    form->FormCreate();
    ASSERT_TRUE(app.Step());
    form->FormDestroy();
    EXPECT_FALSE(app.Timer().Enabled());
    EXPECT_FALSE(form->peaktimer.Enabled());
    EXPECT_EQ(form->Device(), nullptr);
    EXPECT_EQ(form->Canvas(), nullptr);
    EXPECT_EQ(form->Images(), nullptr);
    EXPECT_EQ(form->Fonts(), nullptr);
    EXPECT_EQ(form->Archive(), nullptr);
    EXPECT_EQ(form->StarField(), nullptr);
    const std::uint64_t frames = form->FramesDrawn();
    // The loop may go on; no frame reaches the destroyed form.
    app.Timer().SetEnabled(true);
    app.Step();
    EXPECT_EQ(form->FramesDrawn(), frames);
}

TEST_F(FormFixture, ExitButtonEndsTheLoop) {
    auto form = MakeForm();
    form->FormCreate();
    ASSERT_TRUE(app.Step());
    form->btnexitClick();
    EXPECT_FALSE(app.Step());
    EXPECT_TRUE(app.Terminated());
}

}  // namespace

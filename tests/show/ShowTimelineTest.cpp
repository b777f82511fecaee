// The show's timeline and frame composition, run tick by tick on the real scene
// (the archive's documents, model and images) without the frame loop, so that
// nothing depends on real time: the peak meter never ticks and BounceOffset stays 0.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/FontList.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/Unit1.hpp"
#include "vector/VectorParticles.hpp"

namespace {

// Each test gets a freshly created show on a real window, so state never carries over between
// tests. Any text the form reports becomes a non-fatal failure through the callback given to
// TForm1.
struct ShowFixture : testing::Test {
    platform::Application app;
    platform::Window window;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        // Without a display the whole suite is skipped rather than failed, and SDL_GetError gives
        // the reason in the skip message.
        if (!window.Create(ShowClientSize, "")) GTEST_SKIP() << "no display: " << SDL_GetError();
        form = std::make_unique<TForm1>(app, window, [](const std::string& text) { ADD_FAILURE() << text; });
        // FormCreate must run before any tick or frame. The two asserts stop a test early instead
        // of letting it run on a scene whose device or media failed to load.
        form->FormCreate();
        ASSERT_FALSE(form->DeviceFailed());
        ASSERT_FALSE(form->MediaMissing());
        form->Canvas()->ClearBatch();
    }
    // Resetting here ends the form while the window and application it holds references to still
    // exist. After a skip, form is empty and reset does nothing.
    void TearDown() override { form.reset(); }

    // RunTo advances only through ProcessEvent, one tick per call, and does nothing when TickCount
    // is already at or past `tick`.
    void RunTo(std::int32_t tick) {
        while (form->TickCount < tick) form->ProcessEvent();
    }
    // Tests identify draw calls by comparing these image pointers with DrawCall::image.
    const platform::Image* Image(const char* name) const { return form->Images()->FindImage(name); }
    // What one frame sends to the canvas.
    const platform::SpriteBatch& Frame() {
        // Clearing first means the batch holds exactly one frame. The returned reference is
        // overwritten by the next call to Frame.
        form->Canvas()->ClearBatch();
        form->RenderEvent();
        return form->Canvas()->Batch();
    }
    // The width in pixels of the greeting in the form's current font, which the scroll wrap cases
    // below are built from.
    float GreetingWidth() const {
        const platform::Font* font = form->Fonts()->FontAt(form->FontIndex);
        return static_cast<float>(font->MeasureText(platform::WidenText(form->GreetingText)));
    }
};

TEST_F(ShowFixture, LogoEmittersAreTheBitmapsBlackPixelsStretchedHalfAsTallAgain) {
    // The emitters must not be empty, because minmax_element on an empty range returns end
    // iterators, and the lines below would dereference them.
    const TEmitters& emitters = form->LogoSystem->Emitters();
    ASSERT_FALSE(emitters.empty());
    const auto [minX, maxX] = std::minmax_element(emitters.begin(), emitters.end(),
                                                  [](IntPoint a, IntPoint b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(emitters.begin(), emitters.end(),
                                                  [](IntPoint a, IntPoint b) { return a.y < b.y; });
    EXPECT_EQ(minX->x, 12);
    EXPECT_EQ(maxX->x, 687);
    EXPECT_EQ(minY->y, 8);    // row 5 × 1.5 = 7.5 → 8
    EXPECT_EQ(maxY->y, 117);  // row 78 × 1.5
    EXPECT_EQ(form->LogoTop, 262);
    // Column by column, top to bottom within a column.
    EXPECT_TRUE(std::is_sorted(emitters.begin(), emitters.end(),
                               [](IntPoint a, IntPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }));
}

TEST_F(ShowFixture, SceneStartsWithTheTitleBurningAndTheOtherSystemsIdle) {
    // A negative EmissionClock is how these tests read a system that is not emitting: the title
    // starts lit, and the fountain, rocket and burst systems start dark at the origin.
    EXPECT_EQ(form->TitleSystem->Position, (Point2{380.0f, 270.0f}));
    EXPECT_GE(form->TitleSystem->EmissionClock, 0.0f);
    for (const TXParticleSystem* idle : {form->BounceSystem.get(), form->RocketSystem.get(), form->BurstSystem.get()}) {
        EXPECT_EQ(idle->Position, (Point2{0.0f, 0.0f}));
        EXPECT_LT(idle->EmissionClock, 0.0f);
    }
    EXPECT_EQ(form->VectorEngine->Alpha, 0);
    EXPECT_EQ(form->VectorEngine->OffsetX, -50);
    EXPECT_EQ(form->VectorEngine->OffsetY, 25);
    EXPECT_GT(form->VectorEngine->PointCount, 0);
    // The picture starts one width off the left edge and ends one width past 810. The slide
    // therefore covers 2w + 810 pixels, for example 1210 pixels when w is 200.
    const std::int32_t w = Image("shot.image")->PatternSize().width;
    EXPECT_EQ(form->ShotX, static_cast<float>(-w));
    EXPECT_EQ(form->ShotEndX, static_cast<float>(w + 810));
}

// One pass over the first 700 ticks, checking each tick against the script.
TEST_F(ShowFixture, TimelineFadesTheLogoThenRunsTheMainPhase) {
    // The systems are seeded with the form's starting alphas because each tick hands a system the
    // alpha the form computed on the tick before.
    std::int32_t previousLogoAlpha = form->LogoAlpha;
    std::int32_t previousBounceAlpha = form->BounceAlpha;
    for (std::int32_t tick = 1; tick <= 700; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        // The phase is read before the tick, because the switch happens inside tick 428, and that
        // tick is still checked against the logo-phase rules.
        const std::int32_t phaseBefore = form->MainPhase;
        form->ProcessEvent();
        ASSERT_EQ(form->TickCount, tick);
        if (phaseBefore == 0) {
            // The logo gets the alpha left by the tick before: 255 down to 1, never −1.
            EXPECT_EQ(form->LogoSystem->Alpha, previousLogoAlpha);
            EXPECT_GE(form->LogoSystem->Alpha, 1);
            EXPECT_EQ(form->BounceSystem->Position, (Point2{0.0f, 0.0f}));
        } else {
            EXPECT_EQ(form->BounceSystem->Position, (Point2{356.0f, 304.0f}));
            EXPECT_EQ(form->BounceSystem->Alpha, previousBounceAlpha);
        }
        // Across all 700 ticks the fountain fades in to 120 and never beyond, and its x stays at
        // 356.
        EXPECT_LE(form->BounceAlpha, 120);
        EXPECT_EQ(form->BounceX, 356);
        previousLogoAlpha = form->LogoAlpha;
        previousBounceAlpha = form->BounceAlpha;

        switch (tick) {
            // The logo holds 255 through tick 300, then loses 2 per tick: 255 − 2 × (t − 300).
            // That gives 253 at tick 301, 1 at tick 427 and −1 at tick 428, which switches the
            // phase.
            case 300: EXPECT_EQ(form->LogoAlpha, 255); break;
            case 301: EXPECT_EQ(form->LogoAlpha, 253); break;
            case 427: EXPECT_EQ(form->MainPhase, 0); break;
            case 428:
                EXPECT_EQ(form->LogoAlpha, -1);
                EXPECT_EQ(form->MainPhase, 1);
                break;
            case 429:
                // The fountain alpha rises 2 per tick from 0 at tick 428, so it is 2 at tick 429
                // and 2 × 60 = 120 at tick 488. The system again gets each value one tick later,
                // which is why it still holds 0 at tick 429.
                EXPECT_EQ(form->BounceSystem->Alpha, 0);
                EXPECT_EQ(form->BounceAlpha, 2);
                EXPECT_EQ(form->VectorAlpha, 1);
                break;
            case 488: EXPECT_EQ(form->BounceAlpha, 120); break;
            case 489: EXPECT_EQ(form->BounceSystem->Alpha, 120); break;
            case 682: EXPECT_EQ(form->VectorAlpha, 254); break;
            case 683:
                EXPECT_EQ(form->VectorAlpha, 255);
                EXPECT_EQ(form->VectorEngine->Alpha, 255);
                break;
            default: break;
        }
    }
    EXPECT_EQ(form->VectorAlpha, 255);
}

TEST_F(ShowFixture, RocketsClimbFromTheBottomBurstHighAndWaitForBothSystemsToEmpty) {
    // Tick 428 enters the main phase, and the next tick launches the first rocket from the bottom
    // at y 610, at an x inside the 810-pixel frame.
    RunTo(428);
    ASSERT_EQ(form->MainPhase, 1);
    form->ProcessEvent();  // 429: the first launch
    EXPECT_EQ(form->RocketPos.y, 610.0f);
    EXPECT_GE(form->RocketPos.x, 0.0f);
    EXPECT_LT(form->RocketPos.x, 810.0f);

    // Two whole rocket cycles: launch, 116 climbing ticks, burst, wait.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("rocket " + std::to_string(cycle + 1));
        ASSERT_EQ(form->RocketPos.y, 610.0f);
        const float x = form->RocketPos.x;
        for (int climb = 1; climb <= 116; ++climb) {
            form->ProcessEvent();
            // Since 116 steps end at y 146, the climb speed works out to 4 pixels a tick: 610 −
            // 116 × 4 = 146. The x never changes during the climb.
            ASSERT_EQ(form->RocketPos, (Point2{x, 610.0f - ShowRocketClimbSpeed * static_cast<float>(climb)}))
                << "climb " << climb;
            // The burst lights on the 116th climb tick and on no earlier one. It is placed where
            // the rocket stopped, while the rocket's own emission stops.
            ASSERT_EQ(form->BurstSystem->EmissionClock >= 0.0f, climb == 116) << "climb " << climb;
        }
        EXPECT_EQ(form->RocketPos.y, 146.0f);
        EXPECT_EQ(form->BurstSystem->Position, (Point2{x, 146.0f}));
        EXPECT_LT(form->RocketSystem->EmissionClock, 0.0f);  // stopped; its trail fades out

        // Nothing moves until both the burst and the trail have died out.
        int waited = 0;
        // While waiting, the rocket stays at the burst point. Only the first check may find both
        // systems empty; after that, a tick with nothing alive must launch a new rocket, which
        // ends the loop. The 600-tick cap keeps a stuck show from hanging the test.
        while (form->RocketPos.y != 610.0f) {
            const bool anyAlive = form->BurstSystem->Count() > 0 || form->RocketSystem->Count() > 0;
            ASSERT_TRUE(anyAlive || waited == 0);
            ASSERT_EQ(form->RocketPos, (Point2{x, 146.0f}));
            form->ProcessEvent();
            ASSERT_LT(++waited, 600) << "no new rocket";
        }
        EXPECT_EQ(form->BurstSystem->Count(), 0);
        EXPECT_EQ(form->RocketSystem->Count(), 0);
        EXPECT_GT(waited, 60);  // the shower lasts more than a second
    }
}

TEST_F(ShowFixture, RocketDocumentThatEmitsNothingDrawsALaunchPointEveryTick) {
    // This is reset before RunTo, so the rocket system has never emitted. With nothing alive,
    // every main-phase tick launches again.
    form->RocketSystem->ResetSettings();  // no lifetime: it never emits
    RunTo(428);
    std::vector<float> xs;
    for (int i = 0; i < 20; ++i) {
        // Each relaunch draws from the shared generator, so the seed changes and the x differs
        // from tick to tick. More than 10 distinct values among 20 launches shows the x is not
        // repeated.
        const std::uint32_t seed = RandomIntSeed();
        form->ProcessEvent();
        EXPECT_EQ(form->RocketPos.y, 610.0f);
        EXPECT_NE(RandomIntSeed(), seed);
        xs.push_back(form->RocketPos.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_GT(std::unique(xs.begin(), xs.end()) - xs.begin(), 10);
}

TEST_F(ShowFixture, GreetingRestartsOnTheFirstTickItsRightEndPassesTheLeftEdge) {
    const float w = GreetingWidth();
    ASSERT_GT(w, 713.0f);
    // The first case shows the step is 2 pixels. A position restarts at 713 only when x − step + w
    // is below 0. For example, −w + step − 1 would give −w − 1, a right end at −1, so the greeting
    // restarts.
    const float step = ShowTextScrollSpeed;
    struct Case {
        float before;
        float after;
    } cases[] = {
        {713.0f, 711.0f},               // the first step: two pixels to the left
        {-w + step + 1.0f, -w + 1.0f},  // right end still on the frame
        {-w + step, -w},                // exactly at the edge: the sum is 0, not negative
        {-w + step - 1.0f, 713.0f},     // passed: starts again at the frame's right edge
    };
    for (const Case& c : cases) {
        // Each case sets x directly, so the cases do not depend on one another. The row stays at
        // 555 in every case.
        form->ScrollPos.x = c.before;
        form->ProcessEvent();
        EXPECT_EQ(form->ScrollPos.x, c.after) << "from " << c.before;
        EXPECT_EQ(form->ScrollPos.y, 555.0f);
    }
}

TEST_F(ShowFixture, PictureSlidesForItsWidthTwiceAndTheFrameThenStops) {
    const std::int32_t w = Image("shot.image")->PatternSize().width;
    // The tick count is the slide distance divided by the speed, rounded up, because the last step
    // may overshoot. For example, 1210 pixels at 4 a tick takes ceil(302.5) = 303 ticks.
    const auto expectedTicks = static_cast<std::int32_t>(
        std::ceil((2.0 * w + 810.0) / static_cast<double>(ShowPictureSlideSpeed)));
    float angle = ShowPictureAngle;
    std::int32_t sliding = 0;
    // The 20 extra ticks show that both the slide and the turn stop at the end.
    for (std::int32_t tick = 1; tick <= expectedTicks + 20; ++tick) {
        const float before = form->ShotX;
        form->ProcessEvent();
        // The angle turns by ShowPictureTurnStep only on ticks where the picture moved. It is
        // summed in the same order as the show sums it, so exact float equality holds.
        if (form->ShotX != before) {
            ++sliding;
            angle += ShowPictureTurnStep;
        }
        EXPECT_EQ(form->ShotAngle, angle);
    }
    EXPECT_EQ(sliding, expectedTicks);
    EXPECT_GE(form->ShotX, form->ShotEndX);
}

// --- frame composition

std::vector<const platform::DrawCall*> CallsWith(const platform::SpriteBatch& batch, const platform::Image* image) {
    // The pointers point into batch.calls and are valid only until that batch is cleared by the
    // next Frame.
    std::vector<const platform::DrawCall*> calls;
    for (const platform::DrawCall& call : batch.calls) {
        if (call.image == image) calls.push_back(&call);
    }
    return calls;
}

TEST_F(ShowFixture, FirstFrameShowsStarsThePictureOffTheLeftEdgeAndTheTextBeyondTheRight) {
    const platform::SpriteBatch& batch = Frame();
    ASSERT_GE(batch.calls.size(), 3u);
    // Before any tick, the stars come first, one point for each of the 400 stars.
    const platform::DrawCall& stars = batch.calls[0];
    EXPECT_EQ(stars.kind, platform::PrimitiveKind::Points);
    EXPECT_EQ(stars.vertexCount, 400u);

    // The picture, additive at alpha 128, centred at (−w, 305) and turned by 1 radian.
    const platform::DrawCall& picture = batch.calls[1];
    ASSERT_EQ(picture.image, Image("shot.image"));
    EXPECT_EQ(picture.effect, EffectAddVariant);
    ASSERT_EQ(picture.vertexCount, 4u);
    // The picture's centre is the mean of its four corners. The colour 0x80FFFFFF is white at
    // alpha 128.
    Point2 centre{};
    for (std::uint32_t v = 0; v < 4; ++v) {
        const platform::BatchVertex& corner = batch.vertices[picture.firstVertex + v];
        EXPECT_EQ(corner.colour, 0x80FFFFFFu);
        centre = centre + Point2{corner.x / 4.0f, corner.y / 4.0f};
    }
    const float w = static_cast<float>(Image("shot.image")->PatternSize().width);
    EXPECT_NEAR(centre.x, -w, 0.01f);
    EXPECT_NEAR(centre.y, 305.0f, 0.01f);
    const platform::BatchVertex& topLeft = batch.vertices[picture.firstVertex];
    const platform::BatchVertex& topRight = batch.vertices[picture.firstVertex + 1];
    // The angle of the top edge, from the top-left corner to the top-right corner, equals the
    // picture's rotation.
    EXPECT_NEAR(std::atan2(topRight.y - topLeft.y, topRight.x - topLeft.x), 1.0, 1e-5);

    // The title has not been advanced yet: no particle. The text comes last, at x 713.
    EXPECT_TRUE(CallsWith(batch, Image("particles.image")).empty());
    const platform::DrawCall& text = batch.calls.back();
    ASSERT_EQ(text.image, Image("font1.image"));
    // The leftmost glyph corner must lie at or just right of the scroll start, 713.
    float left = 1e9f;
    for (std::uint32_t v = 0; v < text.vertexCount; ++v) left = std::min(left, batch.vertices[text.firstVertex + v].x);
    EXPECT_GE(left, 713.0f);
    EXPECT_LT(left, 720.0f);
}

TEST_F(ShowFixture, LogoPhaseDrawsPictureThenTitleAndLogoThenTextOnTop) {
    RunTo(60);
    const platform::SpriteBatch& batch = Frame();
    ASSERT_GE(batch.calls.size(), 4u);
    EXPECT_EQ(batch.calls[0].kind, platform::PrimitiveKind::Points);
    EXPECT_EQ(batch.calls[1].image, Image("shot.image"));
    std::uint32_t particleQuads = 0;
    // Everything between the picture and the final text call is particle quads of four vertices
    // each. Their count can be at most the number of live logo and title particles.
    for (std::size_t i = 2; i + 1 < batch.calls.size(); ++i) {
        ASSERT_EQ(batch.calls[i].image, Image("particles.image")) << "call " << i;
        particleQuads += batch.calls[i].vertexCount / 4;
    }
    EXPECT_GT(particleQuads, 1000u);
    EXPECT_LE(particleQuads, static_cast<std::uint32_t>(form->LogoSystem->Count() + form->TitleSystem->Count()));

    // The greeting: blended, every corner of every glyph at alpha 191.
    const platform::DrawCall& text = batch.calls.back();
    ASSERT_EQ(text.image, Image("font1.image"));
    EXPECT_EQ(text.effect, EffectBlend);
    ASSERT_GT(text.vertexCount, 0u);
    for (std::uint32_t v = 0; v < text.vertexCount; ++v) {
        EXPECT_EQ(AlphaOf(batch.vertices[text.firstVertex + v].colour), 191) << "vertex " << v;
    }

    // A picture at the end of its slide is no longer drawn, even in the logo phase.
    form->ShotX = form->ShotEndX;
    EXPECT_TRUE(CallsWith(Frame(), Image("shot.image")).empty());
}

TEST_F(ShowFixture, MainPhaseDrawsFireworksFountainAndModelButNeverTheLogoPhasesObjects) {
    RunTo(500);
    ASSERT_EQ(form->MainPhase, 1);
    // Mid-slide, the picture would be drawn in the logo phase, so its absence here comes from the
    // phase alone.
    form->ShotX = 0.0f;  // mid-slide: still not drawn in this phase
    const platform::SpriteBatch& batch = Frame();
    EXPECT_TRUE(CallsWith(batch, Image("shot.image")).empty());
    ASSERT_GE(batch.calls.size(), 3u);
    EXPECT_EQ(batch.calls.front().kind, platform::PrimitiveKind::Points);
    EXPECT_EQ(batch.calls.back().image, Image("font1.image"));

    // Every particle image quad belongs to the rocket, burst, fountain or model systems;
    // the logo and the title, though they still hold particles, draw none.
    std::uint32_t particleQuads = 0;
    for (const platform::DrawCall* call : CallsWith(batch, Image("particles.image")))
        particleQuads += call->vertexCount / 4;
    // The quads are bounded by the four main-phase systems only. The logo still holding particles
    // shows that its particles are excluded from the frame, not merely gone.
    const std::int32_t mainPhaseParticles = form->RocketSystem->Count() + form->BurstSystem->Count() +
                                            form->BounceSystem->Count() + form->VectorEngine->ParticleSystem->Count();
    EXPECT_GT(particleQuads, 0u);
    EXPECT_LE(particleQuads, static_cast<std::uint32_t>(mainPhaseParticles));
    EXPECT_GT(form->LogoSystem->Count(), 0);
}

}  // namespace

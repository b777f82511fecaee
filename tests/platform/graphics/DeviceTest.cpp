// Pixels drawn by the real OpenGL device, rendering offscreen (no display needed).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/Shader.hpp"

using platform::Canvas;
using platform::Device;
using platform::Image;

namespace {

// The last column is 712 and the last row is 608; the corner cases below use these.
constexpr std::int32_t kWidth = 713;
constexpr std::int32_t kHeight = 609;

struct Rgb {
    // Plain ints let Near subtract channels without unsigned wrap-around.
    int r = 0, g = 0, b = 0;
};

// The device the show uses, offscreen; the creation handler reports success.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs on a device that did not
        // start.
        ASSERT_TRUE(platform::StartDevice(device_, IntSize{kWidth, kHeight})) << "no offscreen OpenGL 3.3 context";
    }

    // One frame cleared to `background`, with whatever `draw` puts on the canvas.
    std::vector<std::uint8_t> Frame(Colour background, const std::function<void(Canvas&)>& draw) {
        // The draw callback fills canvas_; as RenderClearsTheBatchAndKeepsNothingToTheNextFrame
        // checks, the batch is empty after Render.
        device_.Render(
            background, [&] { draw(canvas_); }, canvas_);
        auto pixels = device_.ReadBackBuffer();
        // The read-back is RGBA, 4 bytes per pixel, for the whole back buffer.
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
        return pixels;
    }

    static Rgb At(const std::vector<std::uint8_t>& pixels, int x, int y) {
        // Rows run top to bottom; for example, pixel (712, 608) starts at byte (608 × 713 + 712) ×
        // 4 = 1736864, the last 4 bytes of the buffer.
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    static int LitPixels(const std::vector<std::uint8_t>& pixels) {
        int lit = 0;
        // A pixel counts as lit if any of r, g or b is nonzero; alpha is ignored, so an opaque
        // black clear counts as unlit.
        for (std::size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return lit;
    }

    static Quad Rect(float left, float top, float width, float height) {
        return Quad{{Point2{left, top}, Point2{left + width, top}, Point2{left + width, top + height},
                     Point2{left, top + height}}};
    }

    // Each test gets a fresh device and canvas, and every Frame call in that test reuses them.
    Device device_;
    Canvas canvas_;
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 1) {
    // Each channel may differ by up to the tolerance; the default of 1 absorbs rounding, while 0
    // demands exact values.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

TEST_F(DeviceFixture, PointAtWholeCoordinatesLightsExactlyThatPixel) {
    struct Case {
        int x, y;
        std::uint8_t alpha;
    };
    // The corners catch an off-by-one row or column and a flipped read-back.
    const Case cases[] = {{0, 0, 255}, {712, 0, 192}, {0, 608, 128}, {712, 608, 255}, {356, 304, 192}, {5, 600, 128}};
    // Each case renders its own black frame, so with alpha blending a white point shows as grey
    // equal to its alpha: 255 × 192 / 255 gives (192, 192, 192).
    for (const Case& c : cases) {
        const auto pixels = Frame(0xFF000000, [&](Canvas& canvas) {
            canvas.DrawPoint(Point2{static_cast<float>(c.x), static_cast<float>(c.y)},
                             (Colour{c.alpha} << 24) | 0xFFFFFF);
        });
        const int grey = c.alpha;
        EXPECT_TRUE(Near(At(pixels, c.x, c.y), Rgb{grey, grey, grey}, 0)) << "point at " << c.x << ", " << c.y;
        // Exactly one lit pixel means a point at whole coordinates covers that pixel and none of
        // its neighbours.
        EXPECT_EQ(LitPixels(pixels), 1) << "point at " << c.x << ", " << c.y;
    }
}

TEST_F(DeviceFixture, BlendEffectsCombineSourceAndBackground) {
    // Background (64, 128, 192); source (255, 32, 16) at alpha 128/255.
    struct Case {
        DrawEffect effect;
        Rgb expected;
    };
    // Colours are ARGB, so 0x80FF2010 is red 255, green 32, blue 16. For Blend, red is 255 ×
    // 128/255 + 64 × 127/255 ≈ 128 + 32 = 160. For Multiply, alpha plays no part: 128 × 32/255 ≈
    // 16 and 192 × 16/255 ≈ 12.
    const Case cases[] = {
        {EffectBlend, {160, 80, 104}},   // source × α + background × (1 − α)
        {EffectShadow, {32, 64, 96}},    // background × (1 − α)
        {EffectAdd, {192, 144, 200}},    // source × α + background
        {EffectMultiply, {64, 16, 12}},  // background × source colour
        {EffectAddVariant, {192, 144, 200}},
    };
    for (const Case& c : cases) {
        const auto pixels = Frame(0xFF4080C0, [&](Canvas& canvas) {
            // With no image, the corner colour alone is the source.
            canvas.UseImagePattern(nullptr, 0);
            canvas.DrawTexturedQuad(Rect(100, 100, 50, 40), Colour4::Uniform(0x80FF2010), c.effect);
        });
        EXPECT_TRUE(Near(At(pixels, 120, 120), c.expected)) << "effect " << int{c.effect};
        // (120, 120) lies inside the quad, which spans 100..150 × 100..140; (99, 120) is one
        // column to its left and must keep the background exactly.
        EXPECT_TRUE(Near(At(pixels, 99, 120), Rgb{64, 128, 192}, 0)) << "outside the quad, effect " << int{c.effect};
    }
}

TEST_F(DeviceFixture, AddSaturatesAtWhite) {
    const auto pixels = Frame(0xFFC0C0C0, [&](Canvas& canvas) {
        canvas.UseImagePattern(nullptr, 0);
        canvas.DrawTexturedQuad(Rect(0, 0, 10, 10), Colour4::Uniform(0xFFFFFFFF), EffectAdd);
    });
    // 192 + 255 clamps to 255 rather than wrapping around.
    EXPECT_TRUE(Near(At(pixels, 5, 5), Rgb{255, 255, 255}, 0));
}

TEST_F(DeviceFixture, QuadCoversItsPixelsAndNoMore) {
    const auto pixels = Frame(0xFF000000, [&](Canvas& canvas) {
        canvas.UseImagePattern(nullptr, 0);
        canvas.DrawTexturedQuad(Rect(10, 20, 16, 8), Colour4::Uniform(0xFFFFFFFF), EffectBlend);
    });
    // The quad spans x 10..26 and y 20..28, so exactly 16 × 8 pixels light up; (10, 20) and (25,
    // 27) are its first and last pixels.
    EXPECT_EQ(LitPixels(pixels), 16 * 8);
    EXPECT_TRUE(Near(At(pixels, 10, 20), Rgb{255, 255, 255}, 0));
    EXPECT_TRUE(Near(At(pixels, 25, 27), Rgb{255, 255, 255}, 0));
}

TEST_F(DeviceFixture, TexturedQuadSamplesItsPatternTimesTheCornerColour) {
    // Eight 8 × 8 patterns in four columns and two rows, each one solid colour.
    const Rgb patternColour[8] = {{200, 100, 50}, {10, 220, 30}, {40, 50, 240}, {250, 250, 0},
                                  {0, 130, 130},  {180, 0, 180}, {90, 90, 90},  {255, 255, 255}};
    std::vector<std::uint8_t> rgba(32 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Pattern index is (y / 8) × 4 + x / 8; for example, pixel (20, 10) is row 1, column
            // 2, so pattern 6.
            const Rgb& c = patternColour[(y / 8) * 4 + x / 8];
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    }
    // The same expectations must hold with and without the mipmap flag.
    for (bool mipmap : {false, true}) {
        const Image sheet("sheet", IntSize{32, 16}, IntSize{8, 8}, rgba, mipmap);
        const auto pixels = Frame(0xFF000000, [&](Canvas& canvas) {
            for (int n = 0; n < 8; ++n) {
                canvas.UseImagePattern(&sheet, n);
                // Each 8 × 8 pattern is stretched to 32 × 32 at x = 40n, leaving 8-pixel gaps
                // between quads.
                canvas.DrawTexturedQuad(Rect(40.0f * static_cast<float>(n), 50, 32, 32), Colour4::Uniform(0xFFFFFFFF),
                                        EffectBlend);
            }
            // Texture colour is multiplied by the corner colour.
            canvas.UseImagePattern(&sheet, 0);
            canvas.DrawTexturedQuad(Rect(0, 200, 32, 32), Colour4::Uniform(0xFF80FF40), EffectBlend);
        });
        for (int n = 0; n < 8; ++n) {
            // Inside the quad, clear of the edge where the filter reaches the next pattern.
            for (const auto& [dx, dy] : {std::pair{4, 4}, std::pair{16, 16}, std::pair{27, 27}}) {
                EXPECT_TRUE(Near(At(pixels, 40 * n + dx, 50 + dy), patternColour[n]))
                    << "pattern " << n << " at +" << dx << ", mipmap " << mipmap;
            }
        }
        // Pattern 0 (200, 100, 50) times 0xFF80FF40 per channel gives 200 × 128/255 ≈ 100, 100 ×
        // 255/255 = 100 and 50 × 64/255 ≈ 13; (16, 216) is the centre of that quad.
        EXPECT_TRUE(Near(At(pixels, 16, 216), Rgb{100, 100, 13})) << "tinted, mipmap " << mipmap;
    }
}

TEST_F(DeviceFixture, RenderClearsTheBatchAndKeepsNothingToTheNextFrame) {
    // A second, empty frame with no lit pixel shows that neither the batch nor the earlier point
    // carries over.
    Frame(0xFF000000, [](Canvas& canvas) { canvas.DrawPoint(Point2{1, 1}, 0xFFFFFFFF); });
    EXPECT_TRUE(canvas_.Batch().calls.empty());
    const auto pixels = Frame(0xFF000000, [](Canvas&) {});
    EXPECT_EQ(LitPixels(pixels), 0);
}

TEST_F(DeviceFixture, ClearColourFillsTheBackBuffer) {
    const auto pixels = Frame(0xFF123456, [](Canvas&) {});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{712, 608}, std::pair{300, 200}}) {
        // 0xFF123456 is ARGB, so red 0x12, green 0x34 and blue 0x56 must appear exactly, corners
        // included.
        EXPECT_TRUE(Near(At(pixels, x, y), Rgb{0x12, 0x34, 0x56}, 0));
    }
}

TEST_F(DeviceFixture, ImageWithMissingPixelsDrawsUntextured) {
    // Ten bytes is far fewer than the 16 × 16 × 4 the size needs, and the pattern size is empty;
    // the quad must still draw with its corner colour alone.
    const Image broken("broken", IntSize{16, 16}, IntSize{}, std::vector<std::uint8_t>(10, 0), false);
    const auto pixels = Frame(0xFF000000, [&](Canvas& canvas) {
        canvas.UseImagePattern(&broken, 0);
        canvas.DrawTexturedQuad(Rect(0, 0, 8, 8), Colour4::Uniform(0xFF00FF00), EffectBlend);
    });
    EXPECT_TRUE(Near(At(pixels, 4, 4), Rgb{0, 255, 0}, 0));
}

TEST_F(DeviceFixture, SecondDeviceComingAndGoingLeavesTheFirstWorking) {
    {
        // The second device lives only inside this block, so the fixture's device is used after it
        // has been destroyed.
        Device other;
        ASSERT_TRUE(platform::StartDevice(other, IntSize{4, 4}));
        Canvas canvas;
        other.Render(
            0xFF0000FF, [] {}, canvas);
        const auto pixels = other.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), 4u * 4 * 4);
        // Byte 2 is the blue channel of the top-left pixel of the clear colour 0xFF0000FF.
        EXPECT_EQ(pixels[2], 255);
    }
    const auto pixels = Frame(0xFF000000, [](Canvas& canvas) { canvas.DrawPoint(Point2{7, 9}, 0xFFFFFFFF); });
    EXPECT_TRUE(Near(At(pixels, 7, 9), Rgb{255, 255, 255}, 0));
    EXPECT_EQ(LitPixels(pixels), 1);
}

TEST(DeviceSize, ValuesBelowOneBecomeOne) {
    struct Case {
        std::int32_t width, height;
        std::int32_t wantWidth, wantHeight;
    };
    // Sizes of zero or below become 1 and positive sizes stay as given. The minimum int32 is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    const Case cases[] = {{713, 609, 713, 609}, {0, 0, 1, 1}, {-5, 3, 1, 3}, {2, -2147483647 - 1, 2, 1}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        Device device;
        device.SetSize(c.width, c.height);
        EXPECT_EQ(device.Width(), c.wantWidth) << c.width;
        EXPECT_EQ(device.Height(), c.wantHeight) << c.height;
    }
}

TEST(DeviceCreation, SubscribersRunInPriorityOrderAndDecideSuccess) {
    Device device;
    device.SetSize(8, 8);
    std::string order;
    // The second argument is the priority: handlers run from the lowest value up (-1, 0, 5), and
    // each one sees the flag as earlier handlers left it. It starts false, a sets it, and b and c
    // see 1, giving "a0b1c1".
    device.SubscribeCreate([&](bool& success) { order += "c" + std::to_string(success); }, 5);
    device.SubscribeCreate(
        [&](bool& success) {
            order += "a" + std::to_string(success);
            success = true;
        },
        -1);
    device.SubscribeCreate([&](bool& success) { order += "b" + std::to_string(success); }, 0);
    ASSERT_TRUE(device.Initialize());
    EXPECT_EQ(order, "a0b1c1");
    EXPECT_TRUE(device.Ready());
    EXPECT_FALSE(device.RendererName().empty());
}

TEST(DeviceCreation, WithoutASubscriberReportingSuccessTheDeviceIsNotReady) {
    // The two error texts tell apart no handler at all from handlers that left success false.
    for (bool withSubscriber : {false, true}) {
        Device device;
        int calls = 0;
        if (withSubscriber) device.SubscribeCreate([&](bool&) { ++calls; }, 0);
        EXPECT_FALSE(device.Initialize());
        EXPECT_EQ(device.Error(), withSubscriber ? "the device's creation event reported failure"
                                                 : "nothing answered the device's creation event");
        EXPECT_EQ(calls, withSubscriber ? 1 : 0);
        EXPECT_FALSE(device.Ready());
        EXPECT_TRUE(device.ReadBackBuffer().empty());

        Canvas canvas;
        canvas.DrawPoint(Point2{0, 0}, 0xFFFFFFFF);
        bool drew = false;
        // A device that is not ready neither calls the draw callback nor takes the canvas's batch.
        device.Render(
            0, [&] { drew = true; }, canvas);
        EXPECT_FALSE(drew);
        EXPECT_EQ(canvas.Batch().calls.size(), 1u);  // nothing was taken
    }
}

TEST(DeviceCreation, FinalizeEndsReadiness) {
    Device device;
    ASSERT_TRUE(platform::StartDevice(device, IntSize{1, 1}));
    device.Finalize();
    EXPECT_FALSE(device.Ready());
    EXPECT_TRUE(device.ReadBackBuffer().empty());
    // Initialize succeeds again without a new subscription, and the read-back is 4 bytes, so what
    // StartDevice set up, including the 1 × 1 size, outlasts Finalize.
    ASSERT_TRUE(device.Initialize());  // a device can start again
    EXPECT_EQ(device.ReadBackBuffer().size(), 4u);
    EXPECT_EQ(device.Error(), "");
}

// The program the device draws with, built from sources of our choosing; the
// fixture's device keeps a context current.
TEST_F(DeviceFixture, ShaderThatDoesNotBuildNamesItsStageAndGivesTheDriversLog) {
    const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n";
    // The broken source uses an undeclared name, so it fails in whichever stage it is given to.
    const char* broken = "#version 330 core\nout vec4 result;\nvoid main() { result = undeclaredColour; }\n";
    struct Case {
        const char* vertexSource;
        const char* fragmentSource;
        const char* errorStart;  // empty: builds
    };
    const Case cases[] = {
        {vertex, fragment, ""},
        {broken, fragment, "the vertex shader does not compile: "},
        {vertex, broken, "the fragment shader does not compile: "},
    };
    for (const Case& c : cases) {
        std::string error;
        const GLuint program = platform::LinkProgram(c.vertexSource, c.fragmentSource, error);
        // An empty errorStart means the pair must link; the program is deleted so it does not stay
        // in the shared context.
        if (*c.errorStart == '\0') {
            EXPECT_NE(program, 0u) << error;
            glDeleteProgram(program);
            continue;
        }
        EXPECT_EQ(program, 0u);
        // rfind with position 0 returning 0 checks that the error starts with the stage's prefix.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
        // The compiler's own words name what is wrong, on one line.
        EXPECT_NE(error.find("undeclaredColour"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The left half red and the right half blue, a green top row: scaled up, the
// halves keep their colours away from the seam and the top stays on top.
TEST(ScaledReadBack, ScalesOnTheGpuKeepingOrientation) {
    platform::Device device;
    platform::Canvas canvas;
    // This test builds its own device rather than using the fixture's.
    ASSERT_TRUE(platform::StartDevice(device, IntSize{713, 609})) << "no offscreen OpenGL 3.3 context";
    auto rect = [](float left, float top, float width, float height) {
        return Quad{{Point2{left, top}, Point2{left + width, top}, Point2{left + width, top + height},
                     Point2{left, top + height}}};
    };
    device.Render(
        0xFF000000,
        [&] {
            canvas.UseImagePattern(nullptr, 0);
            // Red covers x 0..356 and blue covers 356..713; the green band is drawn last over the
            // top 10 rows of both.
            canvas.DrawTexturedQuad(rect(0, 0, 356, 609), Colour4::Uniform(0xFFFF0000), EffectBlend);
            canvas.DrawTexturedQuad(rect(356, 0, 357, 609), Colour4::Uniform(0xFF0000FF), EffectBlend);
            canvas.DrawTexturedQuad(rect(0, 0, 713, 10), Colour4::Uniform(0xFF00FF00), EffectBlend);
        },
        canvas);
    // Scaled from 713 × 609 to 810 × 610, the seam at x 356 moves to about 356 × 810 / 713 ≈
    // 404.4, inside the 400..411 range searched below.
    const std::vector<std::uint8_t> pixels = device.ReadBackBufferScaled(IntSize{810, 610});
    ASSERT_EQ(pixels.size(), 810u * 610u * 4u);
    auto at = [&](int x, int y, int channel) { return pixels[(static_cast<std::size_t>(y) * 810 + x) * 4 + channel]; };
    EXPECT_EQ(at(100, 300, 0), 255);
    EXPECT_EQ(at(100, 300, 2), 0);
    EXPECT_EQ(at(700, 300, 2), 255);
    EXPECT_EQ(at(700, 300, 0), 0);
    EXPECT_EQ(at(400, 2, 1), 255);  // the green band is at the top
    EXPECT_EQ(at(400, 605, 1), 0);
    // At the seam the linear filter mixes both colours.
    bool mixed = false;
    for (int x = 400; x < 412; ++x) mixed = mixed || (at(x, 300, 0) > 0 && at(x, 300, 2) > 0);
    EXPECT_TRUE(mixed);
    // The back buffer itself is untouched by the scaled copy.
    EXPECT_EQ(device.ReadBackBuffer().size(), 713u * 609u * 4u);
    // A zero width yields an empty result.
    EXPECT_TRUE(device.ReadBackBufferScaled(IntSize{0, 610}).empty());
}

}  // namespace

// platform::Canvas's batch, what would be sent to the GPU: patterns numbered row by
// row, quads spread over a pattern's corners, untextured quads for patterns outside
// the image, primitives grouped into draw calls, and many quads at once drawn as
// one by one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Image.hpp"

using platform::Canvas;
using platform::DrawCall;
using platform::Image;
using platform::PrimitiveKind;
using platform::TexRect;

namespace {

// 32 × 16 pixels cut into 8 × 8 patterns: four columns, two rows.
std::unique_ptr<Image> PatternSheet(const std::string& name) {
    // Every byte is 255 and each pixel takes 4 bytes, so the pixel vector holds exactly 32 × 16 ×
    // 4 bytes and every pixel is opaque white.
    return std::make_unique<Image>(name, IntSize{32, 16}, IntSize{8, 8}, std::vector<std::uint8_t>(32 * 16 * 4, 255),
                                   false);
}

// Corners go top-left, top-right, bottom-right, bottom-left, with y growing downward; the canvas
// tests below expect texture coordinates and corner colours in this same order.
Quad Square(float left, float top, float side) {
    return Quad{
        {Point2{left, top}, Point2{left + side, top}, Point2{left + side, top + side}, Point2{left, top + side}}};
}

TEST(ImagePatterns, AreNumberedRowByRow) {
    const auto sheet = PatternSheet("sheet");
    EXPECT_EQ(sheet->PatternCount(), 8);
    struct Case {
        std::int32_t pattern;
        TexRect rect;
    };
    // Pattern n sits at column n % 4 and row n / 4, and its rect is left, top, right, bottom as
    // fractions of the image: one column is 8/32 = 0.25 wide and one row is 8/16 = 0.5 high. For
    // example, pattern 7 is column 3, row 1, giving (0.75, 0.5, 1.0, 1.0).
    const Case cases[] = {
        {0, {0.0f, 0.0f, 0.25f, 0.5f}}, {1, {0.25f, 0.0f, 0.5f, 0.5f}}, {3, {0.75f, 0.0f, 1.0f, 0.5f}},
        {4, {0.0f, 0.5f, 0.25f, 1.0f}}, {7, {0.75f, 0.5f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        TexRect rect;
        ASSERT_TRUE(sheet->PatternRect(c.pattern, rect)) << c.pattern;
        EXPECT_EQ(rect, c.rect) << "pattern " << c.pattern;
    }
    TexRect unused;
    // 8 is one past the last pattern of eight, so it fails just like a negative or far-off number.
    for (std::int32_t outside : {-1, 8, 1000}) EXPECT_FALSE(sheet->PatternRect(outside, unused)) << outside;
}

TEST(CanvasQuad, SpreadsThePatternOverTheCornersInOrder) {
    const auto sheet = PatternSheet("sheet");
    Canvas canvas;
    canvas.UseImagePattern(sheet.get(), 5);  // column 1, row 1
    // Four distinct corner colours show that each colour stays on its own vertex rather than being
    // reordered.
    const Colour4 colours{{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}};
    canvas.DrawTexturedQuad(Square(10, 20, 16), colours, EffectBlend);

    const auto& v = canvas.Batch().vertices;
    ASSERT_EQ(v.size(), 4u);
    // Pattern 5 spans u 0.25 to 0.5 and v 0.5 to 1.0; corner 0 takes (left, top), corner 1 (right,
    // top), corner 2 (right, bottom) and corner 3 (left, bottom), following Square's order.
    const float u[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    const float t[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    // With side 16: 10 + 16 = 26 and 20 + 16 = 36.
    const Point2 corner[4] = {{10, 20}, {26, 20}, {26, 36}, {10, 36}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corner[i].x) << i;
        EXPECT_EQ(v[i].y, corner[i].y) << i;
        EXPECT_EQ(v[i].u, u[i]) << i;
        EXPECT_EQ(v[i].v, t[i]) << i;
        EXPECT_EQ(v[i].colour, colours.corner[i]) << i;
    }
}

TEST(CanvasQuad, PatternOutsideTheImageDrawsUntextured) {
    const auto sheet = PatternSheet("sheet");
    for (std::int32_t pattern : {-1, 8}) {
        Canvas canvas;
        // Selecting a valid pattern first shows that the out-of-range one replaces the earlier
        // image instead of leaving it in force.
        canvas.UseImagePattern(sheet.get(), 0);
        canvas.UseImagePattern(sheet.get(), pattern);
        canvas.DrawTexturedQuad(Square(0, 0, 4), Colour4::Uniform(0xFFFFFFFF), EffectBlend);
        // The single call has no image, and every vertex gets u and v of 0.
        ASSERT_EQ(canvas.Batch().calls.size(), 1u);
        EXPECT_EQ(canvas.Batch().calls[0].image, nullptr) << pattern;
        for (const auto& vertex : canvas.Batch().vertices) {
            EXPECT_EQ(vertex.u, 0.0f);
            EXPECT_EQ(vertex.v, 0.0f);
        }
    }
}

// One step of a drawing sequence, and the draw calls the batch should hold after
// the whole sequence.
struct Step {
    // QuadA and QuadB draw pattern 1 of image a or b; Point draws one point and has no effect of
    // its own.
    enum Kind { QuadA, QuadB, Point } kind;
    DrawEffect effect = EffectNone;  // quads only
};
struct ExpectedCall {
    PrimitiveKind kind;
    char image;  // 'A', 'B' or 0 for none
    DrawEffect effect;
    std::uint32_t vertexCount;
};
struct BatchCase {
    const char* name;
    // Makes gtest print the case's name instead of its raw bytes.
    friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Step> steps;
    std::vector<ExpectedCall> calls;
};

class CanvasBatching : public ::testing::TestWithParam<BatchCase> {};

TEST_P(CanvasBatching, GroupsPrimitivesIntoDrawCalls) {
    const auto a = PatternSheet("a");
    const auto b = PatternSheet("b");
    Canvas canvas;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::QuadA:
            case Step::QuadB:
                // The pattern is fixed at 1, so only the image and the effect vary between steps.
                canvas.UseImagePattern(step.kind == Step::QuadA ? a.get() : b.get(), 1);
                canvas.DrawTexturedQuad(Square(0, 0, 16), Colour4::Uniform(0xFFFFFFFF), step.effect);
                break;
            case Step::Point: canvas.DrawPoint(Point2{3, 4}, 0x80FFFFFF); break;
        }
    }
    const auto& calls = canvas.Batch().calls;
    ASSERT_EQ(calls.size(), GetParam().calls.size());
    // Calls must be contiguous and in order, each starting where the previous ones end; for
    // ImageChangeStartsACall the first vertices are 0, 4 and 8.
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const ExpectedCall& want = GetParam().calls[i];
        const Image* image = want.image == 'A' ? a.get() : want.image == 'B' ? b.get() : nullptr;
        EXPECT_EQ(calls[i].kind, want.kind) << "call " << i;
        EXPECT_EQ(calls[i].image, image) << "call " << i;
        EXPECT_EQ(calls[i].effect, want.effect) << "call " << i;
        EXPECT_EQ(calls[i].vertexCount, want.vertexCount) << "call " << i;
        EXPECT_EQ(calls[i].firstVertex, first) << "call " << i;
        first += calls[i].vertexCount;
    }
    // The total must equal the sum of the call counts, so no vertex lies outside a call.
    EXPECT_EQ(canvas.Batch().vertices.size(), first);
}

// Short names keep the case table readable.
constexpr auto Q = PrimitiveKind::Quads;
constexpr auto P = PrimitiveKind::Points;

// Each quad adds 4 vertices and each point adds 1, so three quads merged into one call give 12.
// The generator uses each case's name as the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CanvasBatching,
    ::testing::Values(
        BatchCase{"SameImageAndEffectShareOneCall",
                  {{Step::QuadA, EffectAdd}, {Step::QuadA, EffectAdd}, {Step::QuadA, EffectAdd}},
                  {{Q, 'A', EffectAdd, 12}}},
        BatchCase{"ImageChangeStartsACall",
                  {{Step::QuadA, EffectAdd}, {Step::QuadB, EffectAdd}, {Step::QuadA, EffectAdd}},
                  {{Q, 'A', EffectAdd, 4}, {Q, 'B', EffectAdd, 4}, {Q, 'A', EffectAdd, 4}}},
        BatchCase{"EffectChangeStartsACall",
                  {{Step::QuadA, EffectBlend}, {Step::QuadA, EffectMultiply}, {Step::QuadA, EffectShadow}},
                  {{Q, 'A', EffectBlend, 4}, {Q, 'A', EffectMultiply, 4}, {Q, 'A', EffectShadow, 4}}},
        BatchCase{"EffectNoneKeepsTheLastEffect",
                  {{Step::QuadA, EffectAdd}, {Step::QuadA, EffectNone}, {Step::QuadB, EffectNone}},
                  {{Q, 'A', EffectAdd, 8}, {Q, 'B', EffectAdd, 4}}},
        BatchCase{"EffectNoneFirstMeansAlphaBlending", {{Step::QuadA, EffectNone}}, {{Q, 'A', EffectBlend, 4}}},
        BatchCase{"AddVariantIsItsOwnEffect",
                  {{Step::QuadA, EffectAdd}, {Step::QuadA, EffectAddVariant}},
                  {{Q, 'A', EffectAdd, 4}, {Q, 'A', EffectAddVariant, 4}}},
        BatchCase{
            "PointsShareACallAndBlendByAlpha", {{Step::Point}, {Step::Point}, {Step::Point}}, {{P, 0, EffectBlend, 3}}},
        // A point blends by alpha, so a later quad that keeps "the last blending"
        // gets alpha blending, not the effect before the point.
        BatchCase{"PointResetsTheKeptEffect",
                  {{Step::QuadA, EffectAdd}, {Step::Point}, {Step::QuadA, EffectNone}},
                  {{Q, 'A', EffectAdd, 4}, {P, 0, EffectBlend, 1}, {Q, 'A', EffectBlend, 4}}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// The Multiply quad is cleared away, yet the next EffectNone quad still gets Multiply: ClearBatch
// empties calls and vertices but keeps the effect, and the new call starts again at vertex 0.
TEST(CanvasBatch, ClearingKeepsTheEffectInForce) {
    const auto a = PatternSheet("a");
    Canvas canvas;
    canvas.UseImagePattern(a.get(), 0);
    canvas.DrawTexturedQuad(Square(0, 0, 1), Colour4::Uniform(0xFFFFFFFF), EffectMultiply);
    canvas.ClearBatch();
    EXPECT_TRUE(canvas.Batch().calls.empty());
    EXPECT_TRUE(canvas.Batch().vertices.empty());
    canvas.DrawTexturedQuad(Square(0, 0, 1), Colour4::Uniform(0xFFFFFFFF), EffectNone);
    ASSERT_EQ(canvas.Batch().calls.size(), 1u);
    EXPECT_EQ(canvas.Batch().calls[0].effect, EffectMultiply);
    EXPECT_EQ(canvas.Batch().calls[0].firstVertex, 0u);
}

// Many quads in one go draw what the same quads drawn one by one draw: the same
// vertices, the same calls (an untextured call for a pattern outside the image, in
// the middle of the run), the same effect kept, after whatever was drawn before.
TEST(CanvasQuads, InOneGoAsOneByOne) {
    const auto sheet = PatternSheet("sheet");
    const auto other = PatternSheet("other");
    // Each entry is a quad, its colour and its pattern. Patterns 0, 0 and 5 lie inside the sheet
    // and share one call; 99 and -1 lie outside the eight patterns and together form one
    // untextured call; the two 7s make the last call.
    const std::vector<platform::PatternQuad> quads = {
        {Square(0, 0, 4), 0xFF000001u, 0},  {Square(1, 0, 4), 0xFF000002u, 0},  {Square(2, 0, 4), 0xFF000003u, 5},
        {Square(3, 0, 4), 0xFF000004u, 99}, {Square(4, 0, 4), 0xFF000005u, -1}, {Square(5, 0, 4), 0xFF000006u, 7},
        {Square(6, 0, 4), 0xFF000007u, 7},
    };
    // With EffectNone, the point drawn before the run resets the kept effect, so the run is
    // expected to blend by alpha rather than take the earlier Multiply.
    for (const DrawEffect effect : {EffectAdd, EffectNone}) {
        Canvas oneByOne;
        Canvas inOneGo;
        // Both canvases get the same prefix, so the run must join correctly onto an earlier image,
        // effect and point.
        for (Canvas* canvas : {&oneByOne, &inOneGo}) {
            canvas->UseImagePattern(other.get(), 1);
            canvas->DrawTexturedQuad(Square(9, 9, 2), Colour4::Uniform(0xFFFFFFFFu), EffectMultiply);
            canvas->DrawPoint({3, 3}, 0xFF00FF00u);
        }
        for (const platform::PatternQuad& q : quads) {
            oneByOne.UseImagePattern(sheet.get(), q.pattern);
            oneByOne.DrawTexturedQuad(q.quad, Colour4::Uniform(q.colour), effect);
        }
        inOneGo.DrawPatternQuads(sheet.get(), quads, effect);
        inOneGo.DrawPatternQuads(sheet.get(), {}, EffectMultiply);  // nothing, and no change

        const platform::SpriteBatch& want = oneByOne.Batch();
        const platform::SpriteBatch& got = inOneGo.Batch();
        ASSERT_EQ(got.vertices.size(), want.vertices.size());
        for (std::size_t i = 0; i < want.vertices.size(); ++i) {
            const platform::BatchVertex& a = got.vertices[i];
            const platform::BatchVertex& b = want.vertices[i];
            // Position, texture coordinates and colour are compared one by one.
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.colour == b.colour) << i;
        }
        ASSERT_EQ(got.calls.size(), want.calls.size());
        for (std::size_t i = 0; i < want.calls.size(); ++i) {
            EXPECT_EQ(got.calls[i].kind, want.calls[i].kind) << i;
            EXPECT_EQ(got.calls[i].image, want.calls[i].image) << i;
            EXPECT_EQ(got.calls[i].effect, want.calls[i].effect) << i;
            EXPECT_EQ(got.calls[i].firstVertex, want.calls[i].firstVertex) << i;
            EXPECT_EQ(got.calls[i].vertexCount, want.calls[i].vertexCount) << i;
        }
        // This also checks that the empty call with EffectMultiply did not change the effect.
        EXPECT_EQ(inOneGo.CurrentEffect(), oneByOne.CurrentEffect());
        // The case itself: other image, point, sheet, untextured, sheet again.
        EXPECT_EQ(want.calls.size(), 5u);
    }
}

}  // namespace

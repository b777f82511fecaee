// Drawing throughput of the canvas and the OpenGL device (offscreen, so it runs
// without a display): quads and points recorded, submitted and finished on the
// GPU into a back buffer of the show's size. Items are primitives; the fewest
// points are the star field's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"
#include "show/ShowGeometry.hpp"

namespace {

constexpr std::int32_t kWidth = ShowBackBufferSize.width;
constexpr std::int32_t kHeight = ShowBackBufferSize.height;

// A 64 x 64 sheet of sixteen 16 x 16 patterns, like the particle image.
const platform::Image& Sheet() {
    static const platform::Image sheet = [] {
        std::vector<std::uint8_t> rgba(64 * 64 * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 13);
        return platform::Image("particles.image", IntSize{64, 64}, IntSize{16, 16}, std::move(rgba), true);
    }();
    return sheet;
}

platform::Device* SharedDevice() {
    static platform::Device* device = [] {
        auto* d = new platform::Device;
        return platform::StartDevice(*d, ShowBackBufferSize) ? d : nullptr;
    }();
    return device;
}

Point2 Spread(std::int64_t i) {
    return Point2{static_cast<float>((i * 37) % (kWidth - 16)), static_cast<float>((i * 101) % (kHeight - 16))};
}

void RecordQuads(platform::Canvas& canvas, std::int64_t count) {
    const platform::Image& sheet = Sheet();
    for (std::int64_t i = 0; i < count; ++i) {
        const Point2 p = Spread(i);
        canvas.UseImagePattern(&sheet, static_cast<std::int32_t>(i % 16));
        canvas.DrawTexturedQuad(Quad{{p, Point2{p.x + 16, p.y}, Point2{p.x + 16, p.y + 16}, Point2{p.x, p.y + 16}}},
                                Colour4::Uniform(0xC0FFA040), EffectAdd);
    }
}

void RecordPoints(platform::Canvas& canvas, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        canvas.DrawPoint(Spread(i), 0x80FFFFFF);
    }
}

// Record + submit + wait for the GPU, one frame per iteration.
template <void (*Record)(platform::Canvas&, std::int64_t)>
void BM_Frame(benchmark::State& state) {
    platform::Device* device = SharedDevice();
    if (device == nullptr) {
        state.SkipWithError("no offscreen OpenGL 3.3 context");
        return;
    }
    platform::Canvas canvas;
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        device->Render(
            0xFF000000, [&] { Record(canvas, count); }, canvas);
        device->Finish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(device->RendererName());
}

// The canvas alone: what recording costs on the CPU, without the GPU.
template <void (*Record)(platform::Canvas&, std::int64_t)>
void BM_RecordOnly(benchmark::State& state) {
    platform::Canvas canvas;
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        Record(canvas, count);
        benchmark::DoNotOptimize(canvas.Batch().vertices.data());
        canvas.ClearBatch();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_Frame<RecordQuads>)
    ->Name("TexturedQuads16x16/Frame")
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Frame<RecordPoints>)
    ->Name("DrawPoint/Frame")
    ->Arg(ShowStarCount)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecordOnly<RecordQuads>)->Name("TexturedQuads16x16/RecordOnly")->Arg(5000);
BENCHMARK(BM_RecordOnly<RecordPoints>)->Name("DrawPoint/RecordOnly")->Arg(5000);

BENCHMARK_MAIN();

// Frames per second of the show's real loop (window, device, star field) on the
// current display, and the cost of one star-field frame and tick on the CPU.
// Run under xvfb-run where there is no display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/core/Random.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/ShowGeometry.hpp"
#include "show/Unit1.hpp"
#include "starfield/Starfield.hpp"

namespace {

// One iteration is one pass of the main loop; the counter gives TimerEvent calls per second.
void BM_ShowLoopFrames(benchmark::State& state) {
    platform::Application app;
    platform::Window window;
    if (!window.Create(ShowClientSize, "")) {
        state.SkipWithError("no display");
        return;
    }
    auto form = std::make_unique<TForm1>(app, window, [](const std::string&) {});
    form->FormCreate();
    if (form->DeviceFailed()) {
        state.SkipWithError("the device did not start");
        return;
    }
    window.Show();
    const std::uint64_t framesBefore = form->FramesDrawn();
    for (auto _ : state) {
        if (!app.Step()) break;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(form->FramesDrawn() - framesBefore),
                                                             benchmark::Counter::kIsRate);
    form->FormDestroy();
}
BENCHMARK(BM_ShowLoopFrames)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMicrosecond);

void BM_StarFieldRender(benchmark::State& state) {
    platform::Canvas canvas;
    ResetRandomInt();
    TStarField field(canvas, ShowStarCount, ShowBackBufferSize.width, ShowBackBufferSize.height);
    field.Layer1Alpha = ShowStarLayer1Alpha;
    field.Layer2Alpha = ShowStarLayer2Alpha;
    field.Layer3Alpha = ShowStarLayer3Alpha;
    for (auto _ : state) {
        canvas.ClearBatch();
        field.Render();
        benchmark::DoNotOptimize(canvas.Batch().vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * ShowStarCount);
}
BENCHMARK(BM_StarFieldRender);

void BM_StarFieldMove(benchmark::State& state) {
    platform::Canvas canvas;
    ResetRandomInt();
    TStarField field(canvas, ShowStarCount, ShowBackBufferSize.width, ShowBackBufferSize.height);
    for (auto _ : state) {
        field.Move(ShowStarSpeed);
        benchmark::DoNotOptimize(field.Star(0).X);
    }
    state.SetItemsProcessed(state.iterations() * ShowStarCount);
}
BENCHMARK(BM_StarFieldMove);

}  // namespace

BENCHMARK_MAIN();

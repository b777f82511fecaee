// What one recorded frame costs: drawing the show offscreen, reading the back
// buffer back (plain and scaled to the window size on the GPU), and the tick
// with its 1/60 s of music. The recorder must keep up with 60 frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record/RecordSession.hpp"

namespace {

// A session played up to `tick` (frames not drawn), ready to draw.
bool PlayTo(TRecordSession& session, std::int64_t tick, benchmark::State& state) {
    if (!session.Start()) {
        state.SkipWithError(session.Error().c_str());
        return false;
    }
    std::vector<float> audio;
    while (session.Frame() < tick) {
        audio.clear();
        session.PlayFrame(false, audio);
    }
    return true;
}

// Drawing the same frame again and again: the logo phase (tick 120) and the main phase (tick 800).
void BM_DrawFrame(benchmark::State& state) {
    TRecordSession session;
    if (!PlayTo(session, state.range(0), state)) return;
    for (auto _ : state) {
        session.Render(true);
        benchmark::DoNotOptimize(session.BackBuffer().data());
    }
}
BENCHMARK(BM_DrawFrame)->Arg(120)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBack(benchmark::State& state) {
    TRecordSession session;
    if (!PlayTo(session, 0, state)) return;
    session.Render(true);
    const bool scaled = state.range(0) != 0;
    for (auto _ : state) {
        const auto pixels = scaled ? session.ScaledFrame(ShowClientSize) : session.BackBuffer();
        benchmark::DoNotOptimize(pixels.data());
    }
    const auto text = [](IntSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); };
    state.SetLabel(scaled ? "scaled to " + text(ShowClientSize) : text(ShowBackBufferSize) + " back buffer");
}
BENCHMARK(BM_ReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first 30 s as quorvane-record plays them, without an encoder: frames per second.
void BM_RecordFirstSeconds(benchmark::State& state) {
    for (auto _ : state) {
        TRecordSession session;
        if (!session.Start()) {
            state.SkipWithError(session.Error().c_str());
            return;
        }
        std::vector<float> audio;
        const std::int64_t frames = state.range(0) * RecordFrameRate;
        while (session.Frame() < frames) {
            audio.clear();
            session.PlayFrame(true, audio);
            benchmark::DoNotOptimize(session.ScaledFrame(ShowClientSize).data());
        }
        state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames),
                                                                 benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_RecordFirstSeconds)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();

// Particle systems at the show's load: five systems of 5000 live particles each,
// advanced by one tick and drawn into the canvas batch. The figures to watch are
// the per-particle CPU times (per_particle).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/core/Random.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Image.hpp"
#include "show/ShowGeometry.hpp"

namespace {

constexpr int kSystems = 5;
constexpr int kParticles = ShowSystemCapacity;

// Settings like the show's documents: every force, spin, scale and colour change
// active, so that no part of the per-particle work is skipped.
TXParticleSettings ShowLikeSettings() {
    TXParticleSettings s;
    s.Lifetime = 1.0f;
    s.LifeMin = 5000.0f;  // the particles outlive the benchmark
    s.LifeMax = 9000.0f;
    s.Middle = 0.5f;
    s.Spread = 6.28f;
    s.VelocityMin = 20.0f;
    s.VelocityMax = 80.0f;
    s.GravityMin = -1.0f;
    s.GravityMax = 1.0f;
    s.AccelMin = -2.0f;
    s.AccelMax = 2.0f;
    s.TangAccelMin = -3.0f;
    s.TangAccelMax = 3.0f;
    s.ScaleStart = {1.0f, 1.0f};
    s.ScaleMid = {0.5f, 0.5f};
    s.ScaleEnd = {0.1f, 0.1f};
    s.ScaleRnd = 0.5f;
    s.SpinMin = -3.0f;
    s.SpinMax = 3.0f;
    s.ColorStart = 0xFFFFC040u;
    s.ColorMid = 0x80FF4000u;
    s.ColorEnd = 0x00400000u;
    s.ColorRnd = 0.3f;
    s.Pattern = 0;
    s.FrameEnd = 3;
    s.DrawFx = EffectAdd;
    s.ClipRect = {-100000, -100000, 100000, 100000};  // nothing culled
    return s;
}

struct Scene {
    Scene()
        : image("particles.image", IntSize{64, 32}, IntSize{32, 16}, std::vector<std::uint8_t>(64 * 32 * 4), false) {
        ResetRandomFloat();
        ResetRandomInt();
        for (int i = 0; i < kSystems; ++i) {
            auto system = std::make_unique<TXParticleSystem>(kParticles);
            system->Canvas = &canvas;
            system->SetSettings(ShowLikeSettings());
            system->SetTexture(&image);
            system->ClearEmitters();
            for (int e = 0; e < 50; ++e) system->AddEmitter({e * 7, e * 3});
            system->MoveTo({356.0f, 304.0f}, false);
            for (int p = 0; p < kParticles; ++p) system->Spawn(0, 0);
            systems.push_back(std::move(system));
        }
    }

    platform::Image image;
    platform::Canvas canvas;
    std::vector<std::unique_ptr<TXParticleSystem>> systems;
};

// CPU time per particle, shown in seconds with an SI prefix (e.g. 7.5n).
void PerParticle(benchmark::State& state) {
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(kSystems * kParticles),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSystems * kParticles);
}

void BM_UpdateFiveSystems(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (auto& system : scene.systems) system->Update(1.0f / 60.0f);
    }
    if (scene.systems[0]->Count() != kParticles) state.SkipWithError("particles died during the run");
    PerParticle(state);
}
BENCHMARK(BM_UpdateFiveSystems);

void BM_RenderFiveSystems(benchmark::State& state) {
    Scene scene;
    for (auto& system : scene.systems) system->Update(1.0f / 60.0f);
    for (auto _ : state) {
        scene.canvas.ClearBatch();
        for (const auto& system : scene.systems) system->Render(0, 0);
        benchmark::DoNotOptimize(scene.canvas.Batch().vertices.data());
    }
    if (scene.canvas.Batch().vertices.size() != static_cast<std::size_t>(4 * kSystems * kParticles)) {
        state.SkipWithError("not every particle was drawn");
    }
    PerParticle(state);
}
BENCHMARK(BM_RenderFiveSystems);

// Steady state of the show: particles dying and being born every tick.
void BM_UpdateWithBirthsAndDeaths(benchmark::State& state) {
    Scene scene;
    TXParticleSettings s = ShowLikeSettings();
    s.LifeMin = 0.5f;
    s.LifeMax = 1.5f;
    s.Rate = 5000;
    s.Lifetime = 1.0e9f;
    for (auto& system : scene.systems) {
        system->Stop(true);
        system->SetSettings(s);
        system->Start();
        for (int i = 0; i < 120; ++i) system->Update(1.0f / 60.0f);
    }
    for (auto _ : state) {
        for (auto& system : scene.systems) system->Update(1.0f / 60.0f);
    }
    PerParticle(state);
}
BENCHMARK(BM_UpdateWithBirthsAndDeaths);

}  // namespace

BENCHMARK_MAIN();

// The vector engine's per-tick work: Turn (projection and depth sort) of a model of
// 10 000 points as the show calls it, and the depth sort alone, for the show's own
// model and for the 10 000 points: from the order the previous small turn of
// 0.02 rad left (the show's case), from an order already sorted, and from a
// shuffled one (a fresh sort).
#include <benchmark/benchmark.h>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "platform/window/Panel.hpp"
#include "show/ShowGeometry.hpp"
#include "vector/VectorParticles.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 10000;

// The 10 000 lattice points nearest the origin: a solid ball of radius about 13,
// whole-number coordinates as in the show's model, no two points alike.
std::vector<TVectorPoint> ModelPoints() {
    std::vector<TVectorPoint> points;
    for (int x = -15; x <= 15; ++x)
        for (int y = -15; y <= 15; ++y)
            for (int z = -15; z <= 15; ++z) points.push_back({double(x), double(y), double(z), 0});
    const auto radius = [](const TVectorPoint& p) { return p.X * p.X + p.Y * p.Y + p.Z * p.Z; };
    std::stable_sort(points.begin(), points.end(),
                     [&](const TVectorPoint& a, const TVectorPoint& b) { return radius(a) < radius(b); });
    points.resize(kPoints);
    std::shuffle(points.begin(), points.end(), std::mt19937(12345));  // record order unrelated to depth
    return points;
}

struct Scene {
    platform::Device device;
    platform::Canvas canvas;
    platform::ImageList images;
    platform::MediaArchive archive;
    platform::Panel panel{ShowBackBufferSize.width, ShowBackBufferSize.height};
    std::unique_ptr<TVectorParticleEngine> engine;

    Scene() {
        const fs::path file = fs::temp_directory_path() / "qv-bench-vector.asdb";
        std::string record = "cnt: " + std::to_string(kPoints) + "\r\n";
        for (const TVectorPoint& p : ModelPoints()) {
            record += "pnt: " + std::to_string(int(p.X)) + "," + std::to_string(int(p.Y)) + "," +
                      std::to_string(int(p.Z)) + ",0\r\n";
        }
        int error = 0;
        zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_file_add(z, "model.v3d", zip_source_buffer(z, record.data(), record.size(), 0), ZIP_FL_OVERWRITE);
        zip_close(z);
        archive.SetFileName(file);
        engine = std::make_unique<TVectorParticleEngine>(device, canvas, images, archive, "none.xml", panel);
        engine->LoadModel("model.v3d", archive);
        fs::remove(file);
    }
};

void BM_Turn(benchmark::State& state) {
    Scene scene;
    TVectorParticleEngine& e = *scene.engine;
    if (e.PointCount != kPoints) {
        state.SkipWithError("model did not load");
        return;
    }
    e.Turn(0, 0, 0, ShowModelDistance);
    for (auto _ : state) {
        e.Turn(ShowModelTurnStep, ShowModelTurnStep, ShowModelTurnStep, ShowModelDistance);
        benchmark::DoNotOptimize(e.DrawOrder.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Turn)->Unit(benchmark::kMicrosecond);

// Depth-sort inputs: two projections 0.02 rad apart about every axis, after the
// show has turned the model for a while, and orders to start from.
struct SortInput {
    std::vector<TVectorPoint> projected;       // at the later angles
    std::vector<std::int32_t> unchangedOrder;  // already sorted at the later angles
    std::vector<std::int32_t> previousOrder;   // sorted at the earlier angles: the show's case
    std::vector<std::int32_t> shuffledOrder;   // unrelated to depth: a fresh sort
};

SortInput MakeSortInput(const std::vector<TVectorPoint>& points) {
    SortInput in;
    if (points.empty()) return in;
    const double a = 150 * ShowModelTurnStep;
    const double b = a + ShowModelTurnStep;
    const IntSize size = ShowBackBufferSize;
    const TProjectionView v0 = MakeProjectionView(a, a, a, ShowModelDistance, size.width, size.height);
    const TProjectionView v1 = MakeProjectionView(b, b, b, ShowModelDistance, size.width, size.height);
    std::vector<TVectorPoint> before;
    for (const TVectorPoint& p : points) {
        before.push_back(ProjectPoint(p, v0));
        in.projected.push_back(ProjectPoint(p, v1));
    }
    std::vector<TSortRange> stack(points.size() / 2 + 1);
    std::vector<double> keys(points.size());
    in.previousOrder.resize(points.size());
    std::iota(in.previousOrder.begin(), in.previousOrder.end(), 0);
    SortIndicesByDepth(in.previousOrder, before, keys, stack);
    in.unchangedOrder = in.previousOrder;
    SortIndicesByDepth(in.unchangedOrder, in.projected, keys, stack);
    in.shuffledOrder = in.previousOrder;
    std::shuffle(in.shuffledOrder.begin(), in.shuffledOrder.end(), std::mt19937(99));
    return in;
}

// The show's own model, from media.asdb beside this program.
std::vector<TVectorPoint> ShowModelPoints() {
    platform::MediaArchive archive(platform::ProgramFolder() / "media.asdb");
    std::vector<std::uint8_t> bytes;
    if (!archive.ReadRecord("gx.v3d", bytes)) return {};
    const auto model = ParseModelRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return model ? model->Points : std::vector<TVectorPoint>{};
}

// Argument 0: the show's model; 1: the 10 000-point ball.
const SortInput& Input(std::int64_t which) {
    static const SortInput show = MakeSortInput(ShowModelPoints());
    static const SortInput ball = MakeSortInput(ModelPoints());
    return which == 0 ? show : ball;
}

// Each iteration copies the starting order (the same small cost in every case) and sorts it.
void SortFrom(benchmark::State& state, std::vector<std::int32_t> SortInput::*start) {
    const SortInput& in = Input(state.range(0));
    const std::vector<std::int32_t>& from = in.*start;
    if (from.empty()) {
        state.SkipWithError("no model");
        return;
    }
    state.SetLabel(std::to_string(from.size()) + " points");
    std::vector<std::int32_t> order(from.size());
    std::vector<TSortRange> stack(from.size() / 2 + 1);
    std::vector<double> keys(from.size());
    for (auto _ : state) {
        std::copy(from.begin(), from.end(), order.begin());
        SortIndicesByDepth(order, in.projected, keys, stack);
        benchmark::DoNotOptimize(order.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}

void BM_SortUnchanged(benchmark::State& state) { SortFrom(state, &SortInput::unchangedOrder); }
void BM_SortNearlySorted(benchmark::State& state) { SortFrom(state, &SortInput::previousOrder); }
void BM_SortFresh(benchmark::State& state) { SortFrom(state, &SortInput::shuffledOrder); }
BENCHMARK(BM_SortUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortNearlySorted)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

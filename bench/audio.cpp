// CPU time of the mixing work per second of music: libopenmpt decoding the
// show's song plus the ten equaliser bands, 48 kHz stereo, as the device's
// thread runs it. The budget is 3% of one core; a run over it is reported as
// an error.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/Music.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/system/ProgramFolder.hpp"

namespace {

constexpr double kBudgetPercent = 3.0;

std::filesystem::path ArchivePath() { return platform::ProgramFolder() / "media.asdb"; }

// flat: every band at 0 dB (each passes the signal through); shaped: every band
// filtering, the dearest case.
void MixOneSecond(benchmark::State& state, bool shaped) {
    platform::MediaArchive archive(ArchivePath());
    TMusic music;
    music.OpenAudio(platform::AudioEngine::Output::None);
    music.StartModule(archive);
    if (!music.SongChannel) {
        state.SkipWithError("song.mod did not start (media.asdb beside the program?)");
        return;
    }
    if (shaped) {
        for (int i = 0; i < 10; ++i) music.SetEqualizer(i, i % 2 ? 4 : -3);
    }
    const std::size_t frames = platform::AudioEngine::kSampleRate;
    std::vector<float> out(frames * 2);
    double seconds = 0.0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        music.AudioSystem->RenderOffline(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        seconds += 1.0;
    }
    const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double percent = 100.0 * cpu / seconds;
    state.counters["core_percent"] = percent;
    if (percent > kBudgetPercent) state.SkipWithError("mixing takes more than 3% of one core");
}

void BM_MixSongFlatBands(benchmark::State& state) { MixOneSecond(state, false); }
void BM_MixSongShapedBands(benchmark::State& state) { MixOneSecond(state, true); }

BENCHMARK(BM_MixSongFlatBands)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MixSongShapedBands)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

// audio_soak [seconds] [extra busy threads]
//
// Plays the show's song on the sound device (SDL's dummy driver when there is
// no sound card) while the main thread is kept busy the way the show keeps it:
// spinning on frames, reading the meter every 16 ms and changing the
// equaliser now and then. Then reports whether the device's thread kept up:
// no callback late, no gap between callbacks longer than two buffers, and the
// mixer never kept waiting by the main thread. Exit status 1 when it was not.
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/Music.hpp"
#include "audio/PeakMeter.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Panel.hpp"
#include "show/ShowGeometry.hpp"

namespace {

// Work that keeps a core busy for about `ms` milliseconds.
double Spin(double ms) {
    const std::uint64_t until = SDL_GetPerformanceCounter() +
                                static_cast<std::uint64_t>(ms / 1000.0 *
                                                           static_cast<double>(SDL_GetPerformanceFrequency()));
    double x = 1.0;
    while (SDL_GetPerformanceCounter() < until) {
        for (int i = 0; i < 1000; ++i) x = std::sqrt(x + i);
    }
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int extraThreads = argc > 2 ? std::atoi(argv[2]) : 0;
    if (SDL_Init(SDL_INIT_TIMER) != 0) return 2;

    char* base = SDL_GetBasePath();
    platform::MediaArchive archive(std::filesystem::path(base ? base : "") / "media.asdb");
    SDL_free(base);

    TMusic music;
    music.OpenAudio();
    if (!music.AudioSystem->HasOutputDevice()) {
        std::fprintf(stderr, "audio_soak: no audio device could be opened\n");
        return 2;
    }
    music.StartModule(archive);
    if (!music.SongChannel) {
        std::fprintf(stderr, "audio_soak: song.mod did not start\n");
        return 2;
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < extraThreads; ++i) {
        load.emplace_back([&stop] {
            while (!stop) Spin(10.0);
        });
    }

    platform::Panel panel(ShowClientSize.width, ShowClientSize.height);
    TPeakMeter meter(panel);
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t start = SDL_GetPerformanceCounter();
    double elapsed = 0.0;
    int ticks = 0;
    int loudTicks = 0;
    while (elapsed < seconds) {
        Spin(15.0);  // a busy frame loop
        meter.peaktimerTimer(music);
        ++ticks;
        if (meter.BounceOffset != 0) ++loudTicks;
        if (ticks % 60 == 0) music.SetEqualizer(ticks / 60 % 10, ticks / 60 % 2 ? 6 : 0);
        elapsed = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
    }
    const platform::MixStats stats = music.AudioSystem->DeviceStats();
    stop = true;
    for (auto& t : load) t.join();
    music.CloseAudio();

    const double expectedFrames = elapsed * platform::AudioEngine::kSampleRate;
    // An underrun: a callback that took longer than the audio it made, or a gap
    // between callbacks longer than the two buffers a device holds. The mixer
    // must also never wait long for the main thread's calls.
    const bool underrun = stats.lateCallbacks > 0 || stats.longestGapMs > 2.0 * stats.bufferMs;
    const bool mixerBlocked = stats.longestLockWaitMs >= 1.0;
    std::printf("audio_soak: %.1f s with %d extra busy threads; %d meter ticks (%d with sound)\n", elapsed,
                extraThreads, ticks, loudTicks);
    // The dummy driver sleeps a buffer's time after each callback, so its total
    // drifts behind the clock by the scheduler's wake-up delays.
    std::printf("  callbacks %llu of %.1f ms; frames mixed %llu in %.0f frames of time (%.1f%%)\n",
                static_cast<unsigned long long>(stats.callbacks), stats.bufferMs,
                static_cast<unsigned long long>(stats.framesMixed), expectedFrames,
                100.0 * static_cast<double>(stats.framesMixed) / expectedFrames);
    std::printf("  late callbacks %llu; longest callback %.3f ms; longest wait for the main thread %.3f ms\n",
                static_cast<unsigned long long>(stats.lateCallbacks), stats.longestCallbackMs, stats.longestLockWaitMs);
    std::printf("  longest gap between callbacks %.2f ms (limit %.1f ms)\n", stats.longestGapMs, 2.0 * stats.bufferMs);
    std::printf("  %s\n", underrun       ? "UNDERRUN"
                          : mixerBlocked ? "MIXER HELD UP by the main thread"
                                         : "no underrun; the mixer never waited on the main thread");
    SDL_Quit();
    return underrun || mixerBlocked ? 1 : 0;
}

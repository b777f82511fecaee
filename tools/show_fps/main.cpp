// Plays the real show for a while and prints, second by second, how many frames
// it drew and how many particles were alive, then the slowest second, the median
// and the busiest moment. Run it on a display (or under xvfb-run):
//     show_fps [seconds]        (default 20)
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/system/LargePageHeap.hpp"
#include "platform/window/Application.hpp"
#include "platform/window/Window.hpp"
#include "show/Unit1.hpp"
#include "vector/VectorParticles.hpp"

namespace {

std::int32_t LiveParticles(const TForm1& form) {
    std::int32_t total = 0;
    // The logo phase draws the logo and title; the main phase the other four.
    if (form.MainPhase == 0) {
        for (const auto* s : {form.LogoSystem.get(), form.TitleSystem.get()}) total += s ? s->Count() : 0;
    } else {
        for (const auto* s : {form.BounceSystem.get(), form.RocketSystem.get(), form.BurstSystem.get()}) {
            total += s ? s->Count() : 0;
        }
        if (form.VectorEngine) total += form.VectorEngine->ParticleSystem->Count();
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds <= 0 || seconds > 3600) {
        std::fprintf(stderr, "usage: show_fps [seconds, 1 to 3600]\n");
        return 2;
    }
    // The heap as the show's own program sets it up.
    platform::ServeHeapFromLargePages(ShowHeapBytes);
    platform::Application app;
    platform::Window window;
    if (!window.Create(ShowClientSize, "")) {
        std::fprintf(stderr, "show_fps: no display: %s\n", SDL_GetError());
        return 1;
    }
    auto form = std::make_unique<TForm1>(app, window);
    form->FormCreate();
    if (form->DeviceFailed() || form->MediaMissing()) return 1;
    window.Show();

    std::vector<std::uint64_t> perSecond;
    std::int32_t busiest = 0;
    std::int32_t busiestTick = 0;
    const std::uint64_t start = SDL_GetTicks64();
    std::uint64_t framesAtSecond = form->FramesDrawn();
    std::printf("second  frames  ticks  live particles\n");
    while (static_cast<int>(perSecond.size()) < seconds && app.Step()) {
        const std::int32_t live = LiveParticles(*form);
        if (live > busiest) {
            busiest = live;
            busiestTick = form->TickCount;
        }
        if (SDL_GetTicks64() - start >= 1000 * (perSecond.size() + 1)) {
            perSecond.push_back(form->FramesDrawn() - framesAtSecond);
            framesAtSecond = form->FramesDrawn();
            std::printf("%6zu  %6llu  %5d  %d\n", perSecond.size(), static_cast<unsigned long long>(perSecond.back()),
                        form->TickCount, live);
        }
    }
    form->FormDestroy();
    if (perSecond.empty()) return 1;
    std::vector<std::uint64_t> sorted = perSecond;
    std::sort(sorted.begin(), sorted.end());
    std::printf("slowest second: %llu frames; median: %llu frames per second; busiest: %d live particles at tick %d\n",
                static_cast<unsigned long long>(sorted.front()),
                static_cast<unsigned long long>(sorted[sorted.size() / 2]), busiest, busiestTick);
    return 0;
}

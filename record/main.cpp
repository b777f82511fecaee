// quorvane-record: plays the show on a fixed clock, without a window or a sound
// device, and writes it to an MP4 video or to PNG frames and a WAV file.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system/Console.hpp"
#include "platform/system/LargePageHeap.hpp"
#include "platform/system/StartupTrace.hpp"
#include "record/RecordOptions.hpp"
#include "record/Recorder.hpp"

namespace {

// Set by the signal handler and read by Record through the pointer it is given.
std::atomic<bool> g_stop{false};

// Only stores the flag; Record then ends as interrupted, which main turns into exit code 130.
void AskToStop(int) { g_stop.store(true); }

// A bar on the terminal, redrawn a few times a second.
class ProgressBar {
public:
    void Show(std::int64_t played, std::int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        // At most one redraw per 100 ms, but the last call (played equals total) always draws, so
        // the bar ends full. The first call always draws, since `last_` starts at the clock's
        // epoch.
        if (played < total && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        constexpr int kWidth = 40;
        // No frames at all shows a full bar. With 30 of 120 played, part is 0.25, 10 of the 40
        // cells are filled and 25% is shown.
        const double part = total > 0 ? static_cast<double>(played) / static_cast<double>(total) : 1.0;
        const int filled = static_cast<int>(part * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '-');
        // The carriage return moves back to the line's start, so each redraw overwrites the last.
        std::fprintf(stderr, "\r[%s] %3d%%  frame %lld of %lld", bar.c_str(), static_cast<int>(part * 100.0),
                     static_cast<long long>(played), static_cast<long long>(total));
        std::fflush(stderr);
        shown_ = true;
    }
    void End() {
        // The newline is written only after a bar was drawn, so the next message starts on a line
        // of its own.
        if (shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

private:
    std::chrono::steady_clock::time_point last_{};
    bool shown_ = false;
};

std::string Megabytes(std::uintmax_t bytes) {
    char text[32];
    // Decimal megabytes: 2,500,000 bytes gives "2.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TRecordOptions options;
    std::string error;
    if (!ParseRecordOptions(arguments, options, error)) {
        std::fprintf(stderr, "quorvane-record: %s\n", error.c_str());
        // Exit codes: 2 for bad arguments, 1 for a failed run, 130 for an interrupted one.
        return 2;
    }
    if (options.Help) {
        std::fputs(RecordUsage().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("%s\n", RecordVersion().c_str());
        return 0;
    }
    if (options.TraceStartup) platform::EnableStartupTrace("quorvane-record");
    // As the show's program does, before any thread starts.
    platform::ServeHeapFromLargePages(ShowHeapBytes);
    std::signal(SIGINT, AskToStop);
    std::signal(SIGTERM, AskToStop);

    ProgressBar bar;
    RecordProgress progress;
    // With stderr redirected, `progress` stays empty and no bar is written into the log.
    if (platform::IsTerminal(stderr)) {
        progress = [&bar](std::int64_t played, std::int64_t total) { bar.Show(played, total); };
    }
    const TRecordResult result = Record(options, progress, &g_stop);
    // The bar's line is ended before the error or the summary is printed.
    bar.End();
    if (!result.Ok) {
        std::fprintf(stderr, "quorvane-record: %s\n", result.Error.c_str());
        return result.Interrupted ? 130 : 1;
    }
    std::printf("quorvane-record: wrote %s: %lld frames, %.2f s, %s (%.1f times real time)\n",
                result.Written.string().c_str(), static_cast<long long>(result.Frames), result.Seconds,
                Megabytes(result.Bytes).c_str(), result.Speed);
    return 0;
}

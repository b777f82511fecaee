#include "platform/system/StartupTrace.hpp"

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <mutex>

#include "platform/core/Target.hpp"

#ifdef QV_LINUX
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program's statics are set up, before main runs.
const Clock::time_point g_loaded = Clock::now();

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::string g_program;
Clock::time_point g_last = g_loaded;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Milliseconds from the start of the process to now, or a negative value where
// the system does not tell.
double SinceProcessStart() {
#ifdef QV_LINUX
    // Field 22 of /proc/self/stat is the start in clock ticks after boot; the
    // command name (field 2) may hold blanks, so count from its closing bracket.
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (field.empty() || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    const double started = std::stod(field) * 1000.0 / static_cast<double>(ticksPerSecond);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started;
#else
    return -1.0;
#endif
}

}  // namespace

void EnableStartupTrace(std::string program) {
    const double sinceStart = SinceProcessStart();
    const double sinceLoaded = Milliseconds(Clock::now() - g_loaded);
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_program = std::move(program);
        if (sinceStart >= 0.0) {
            std::fprintf(stderr,
                         "%s: start-up trace, ms since the program was loaded (%.0f ms after the process started)\n",
                         g_program.c_str(), sinceStart - sinceLoaded);
        } else {
            std::fprintf(stderr, "%s: start-up trace, ms since the program was loaded\n", g_program.c_str());
        }
        std::fflush(stderr);
    }
    g_enabled.store(true);
}

bool StartupTraceEnabled() { return g_enabled.load(std::memory_order_relaxed); }

void TraceStartup(std::string_view step) {
    if (!StartupTraceEnabled()) return;
    const Clock::time_point now = Clock::now();
    // Processor time of every thread of the process (the GL driver's included):
    // on a busy machine it shows the work while the wall clock shows the wait.
    const double processor = static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::fprintf(stderr, "%s: start-up %8.1f %+8.1f  cpu %7.1f  %.*s\n", g_program.c_str(),
                 Milliseconds(now - g_loaded), Milliseconds(now - g_last), processor, static_cast<int>(step.size()),
                 step.data());
    std::fflush(stderr);
    g_last = now;
}

}  // namespace platform

#include "platform/system/Interrupts.hpp"

#include <SDL.h>

#include <csignal>

#include "platform/core/Target.hpp"

#ifdef QV_POSIX_SIGNALS
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef QV_LINUX
#include <sys/prctl.h>
#endif

namespace platform {

namespace {

volatile std::sig_atomic_t g_polled = 0;
volatile std::sig_atomic_t g_signal = 0;

#ifdef QV_POSIX_SIGNALS
// How long a polling loop has to end after the signal.
constexpr unsigned kLoopGraceSeconds = 1;

extern "C" void OnLoopTooSlow(int) { _exit(InterruptExitStatus(g_signal)); }

extern "C" void OnInterrupt(int signal) {
    if (g_polled != 0 && g_signal == 0) {
        g_signal = signal;
        alarm(kLoopGraceSeconds);
        return;
    }
    // Only async-signal-safe calls here: nothing is flushed or torn down.
    _exit(InterruptExitStatus(g_signal != 0 ? g_signal : signal));
}

#ifdef QV_LINUX
pid_t g_program = 0;

// SDL shows its message box from a process of its own, forked for it, which a
// signal to this program alone would leave on the screen: children forked from
// here end with it.
extern "C" void EndWithTheProgram() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != g_program) _exit(InterruptExitStatus(SIGTERM));  // it ended before the line above
}
#endif

void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

void EndOnInterrupt() {
#ifdef QV_POSIX_SIGNALS
    // SDL's events would otherwise install handlers of their own as they start
    // (where none is set yet), which only queue a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Install(SIGALRM, OnLoopTooSlow);
    Install(SIGINT, OnInterrupt);
    Install(SIGTERM, OnInterrupt);
#endif
#ifdef QV_LINUX
    if (g_program == 0) {
        g_program = getpid();
        pthread_atfork(nullptr, nullptr, EndWithTheProgram);
    }
#endif
}

void SetInterruptPolled(bool polled) { g_polled = polled ? 1 : 0; }

int InterruptSignal() { return static_cast<int>(g_signal); }

}  // namespace platform

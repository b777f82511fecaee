#pragma once
// SIGINT and SIGTERM (Ctrl-C, `kill`, a session that ends) end the program
// promptly whatever it is doing. While a loop looks at InterruptSignal() between
// its passes, a signal only marks the request, and the loop ends through the
// program's own tear-down; in every other state (start-up, a modal message box,
// the tear-down itself) the process ends at once with InterruptExitStatus, as a
// shell reports an interrupted program. A loop that has not ended a second after
// the signal is ended the same way.
//
// POSIX only: on Windows the console's control events keep their own handling,
// and the browser sends no signals; there these do nothing.
namespace platform {

// Installs the handlers, and tells SDL to leave them alone: SDL's own only
// queue a quit event, which a start-up still under way or a modal message box
// does not read. Call it before SDL starts, so that no moment is left in which
// a signal becomes such an event. Processes forked from then on (SDL's message
// box has one) end when the program ends.
void EndOnInterrupt();

// Whether a loop looks at InterruptSignal() now (true while it runs).
void SetInterruptPolled(bool polled);

// The signal that asked the program to end, or 0.
int InterruptSignal();

// 128 + the signal: 130 for SIGINT, 143 for SIGTERM.
constexpr int InterruptExitStatus(int signal) { return 128 + signal; }

}  // namespace platform

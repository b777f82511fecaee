// SIGINT (Ctrl-C) and SIGTERM end the show promptly in every state: while its
// message box waits for a person (the box goes with it, and the cause of the
// failure was on stderr before the box came up), while it plays (through its
// tear-down), and in its start-up, the moment SDL has started included. The
// status is the shell's for an interrupted program.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/ShowProcess.hpp"
#include "tests/support/Files.hpp"

namespace {

using namespace e2e;

struct SignalCase {
    const char* name;
    int signal;
    int status;
};
constexpr SignalCase kSignals[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}};

using InterruptFixture = DisplayTest;

TEST_F(InterruptFixture, SignalEndsTheShowWhileItsMessageBoxIsUp) {
    const ScratchFolder scratch;
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.name);
        const fs::path errors = scratch / "stderr.txt";
        // The GL driver then offers no 3.3 core context, so the device cannot start.
        ShowProcess show({"MESA_GL_VERSION_OVERRIDE=3.0"}, errors);
        ASSERT_GT(show.Pid(), 0);
        const auto isBox = [&](Window w) { return WindowName(display, w) == "Quorvane"; };
        const std::optional<Window> box = FindWindow(display, isBox, 20s, [&] { return show.Poll().has_value(); });
        ASSERT_TRUE(box) << "no message box appeared (the box needs the X server's fonts):\n" << ReadFile(errors);

        // What a terminal shows while the box waits: the cause, then the sentence of the box.
        const std::string text = ReadFile(errors);
        const std::size_t cause = text.find("quorvane: through EGL: OpenGL 3.3 core needed");
        const std::size_t message = text.find("Quorvane: Failed to initialize Asphyre device.");
        ASSERT_NE(cause, std::string::npos) << text;
        EXPECT_NE(text.find("; through GLX: ", cause), std::string::npos) << text;
        EXPECT_LT(cause, message) << text;

        ASSERT_EQ(::kill(static_cast<pid_t>(show.Pid()), c.signal), 0);
        const std::optional<int> status = show.WaitFor(1s);
        ASSERT_TRUE(status) << "still running a second after the signal";
        EXPECT_EQ(*status, c.status);
        // The box lives in a process of its own, which ends with the show.
        const auto end = Clock::now() + 1s;
        while (Viewable(display, *box) && Clock::now() < end) std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(Viewable(display, *box)) << "the message box stayed";
    }
}

TEST_F(InterruptFixture, SignalEndsThePlayingShowThroughItsTearDown) {
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.name);
        ShowProcess show({}, {});
        ASSERT_GT(show.Pid(), 0);
        const std::optional<Window> window = FindShowWindow(display, show.Pid(), 10s);
        ASSERT_TRUE(window) << "no window of the show appeared";
        std::this_thread::sleep_for(500ms);
        ASSERT_FALSE(show.Poll()) << "the show ended by itself";
        ASSERT_EQ(::kill(static_cast<pid_t>(show.Pid()), c.signal), 0);
        const std::optional<int> status = show.WaitFor(1s);
        ASSERT_TRUE(status) << "still running a second after the signal";
        EXPECT_EQ(*status, c.status);
    }
}

// SDL's events, once started, turn a signal into a quit event unless the show's
// own handlers are in place; a quit taken at the first pass of the loop would
// end the show with 0 after its whole start-up.
TEST_F(InterruptFixture, SignalTheMomentSdlHasStartedEndsTheShowAtOnce) {
    // AddressSanitizer's run-time wants to be the first library loaded; the one preloaded here comes first.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions = std::string("ASAN_OPTIONS=") +
                                         (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                                         "verify_asan_link_order=0";
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.name);
        ShowProcess show({std::string("LD_PRELOAD=") + QV_SIGNAL_AFTER_SDL_INIT,
                          "QV_SIGNAL_AFTER_SDL_INIT=" + std::to_string(c.signal), sanitizerOptions},
                         {});
        ASSERT_GT(show.Pid(), 0);
        const std::optional<int> status = show.WaitFor(20s);
        ASSERT_TRUE(status) << "the show did not end";
        EXPECT_EQ(*status, c.status);
    }
}

}  // namespace

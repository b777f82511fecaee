#pragma once
// The real show run as a child process on the current X display, for the
// end-to-end tests: started with the dummy sound driver, found by its window,
// closed as a window manager closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ChildProcess.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "tests/support/Programs.hpp"
#include "tests/support/X11Windows.hpp"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace testsupport;

// The show beside the test program, or the one QV_SHOW_PROGRAM names (the
// package test points it at the installed show on the PATH).
inline fs::path ShowProgram() {
    const char* chosen = std::getenv("QV_SHOW_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : platform::ProgramFolder() / "quorvane";
}

// The show as a child process with the dummy sound driver, its error output in
// `stderrFile` when one is named; killed if a test ends before it has exited.
class ShowProcess : public StartedProgram {
public:
    ShowProcess(const std::vector<std::string>& extraEnvironment, const fs::path& stderrFile,
                const fs::path& program = ShowProgram())
        : StartedProgram(program, {}, Setup(extraEnvironment, stderrFile)) {}

private:
    static platform::ChildSetup Setup(const std::vector<std::string>& extraEnvironment, const fs::path& stderrFile) {
        platform::ChildSetup setup;
        setup.errorLog = stderrFile;
        setup.environment = {"SDL_AUDIODRIVER=dummy"};
        setup.environment.insert(setup.environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return setup;
    }
};

// The show's main window: its program's process id is on it.
inline std::optional<Window> FindShowWindow(Display* display, long pid, Clock::duration limit) {
    return FindWindow(
        display, [&](Window w) { return WindowPid(display, w) == pid; }, limit);
}

// A test that runs the show beside it on the current X display.
struct DisplayTest : testing::Test {
    Display* display = nullptr;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ShowProgram())) << "build the show first";
        display = OpenDisplay();
        if (display == nullptr) GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }
    // Waits for the show to end, closing any message box it shows on the way as a user would.
    std::optional<int> WaitClosingMessages(ShowProcess& show, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!show.Poll() && Clock::now() < end) {
            for (Window w : AllWindows(display)) {
                if (WindowName(display, w) == "Quorvane" && Viewable(display, w)) SendClose(display, w);
            }
            std::this_thread::sleep_for(50ms);
        }
        return show.Poll();
    }
};

}  // namespace e2e

// A child program fed through a pipe, with its output logged to a file, as the
// recorder runs its encoder; the tests' own way of running programs (apart
// logs, working folder, environment, waiting with a limit); a pipe that no
// child of another thread inherits; and finding programs on the path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system/ChildProcess.hpp"
#include "tests/support/Files.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;

namespace {

// Called once the next pipe of this process is made, with its two ends; empty
// the rest of the time.
std::function<void(const int*)> g_afterPipe;

void AfterPipe(int result, const int* fds) {
    if (result != 0 || !g_afterPipe) return;
    const auto hook = std::move(g_afterPipe);
    g_afterPipe = nullptr;
    hook(fds);
}

}  // namespace

// This program's own pipe and pipe2 stand in for the C library's, so that a
// test can act at the moment a pipe is made (the system call is the same).
extern "C" int pipe(int fds[2]) noexcept {
    const int result = static_cast<int>(::syscall(SYS_pipe2, fds, 0));
    AfterPipe(result, fds);
    return result;
}
extern "C" int pipe2(int fds[2], int flags) noexcept {
    const int result = static_cast<int>(::syscall(SYS_pipe2, fds, flags));
    AfterPipe(result, fds);
    return result;
}

namespace {

TEST(FindProgram, SearchesThePathAndTakesPathsAsTheyAre) {
    const fs::path sh = platform::FindProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(fs::exists(sh));
    EXPECT_EQ(platform::FindProgram(sh.string()), sh);
    EXPECT_TRUE(platform::FindProgram("quorvane-no-such-program").empty());
    EXPECT_TRUE(platform::FindProgram("/no/such/folder/sh").empty());
    EXPECT_TRUE(platform::FindProgram("").empty());
}

TEST(ChildProcess, FeedsItsInputAndLogsItsOutput) {
    const testsupport::ScratchFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "cat; echo done >&2"}, temp / "log")) << child.Error();
    const std::string text = "frame bytes\n";
    ASSERT_TRUE(child.Write(text.data(), text.size()));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(ReadFile(temp / "log"), "frame bytes\ndone\n");
}

TEST(ChildProcess, ReportsExitCodesAndAChildThatStoppedReading) {
    const testsupport::ScratchFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "exit 3"}, temp / "log"));
    // Once the child has gone, writes fail instead of ending this process.
    const std::vector<char> block(1 << 20, 'x');
    bool wrote = true;
    for (int i = 0; i < 64 && wrote; ++i) wrote = child.Write(block.data(), block.size());
    EXPECT_FALSE(wrote);
    EXPECT_EQ(child.Finish(), 3);

    platform::ChildProcess missing;
    EXPECT_FALSE(missing.Start("/no/such/program", {}, temp / "log"));
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_FALSE(missing.Running());
}

TEST(ChildProcess, KillEndsAChildThatWouldRunOn) {
    const testsupport::ScratchFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "sleep 60"}, temp / "log"));
    child.Kill();
    EXPECT_EQ(child.Finish(), -1);
    EXPECT_EQ(child.Error(), "ended by signal 9");
    EXPECT_FALSE(child.Running());
}

TEST(ChildProcess, SetsUpLogsFolderEnvironmentAndInputAsAsked) {
    const testsupport::ScratchFolder temp;
    fs::create_directories(temp / "work");
    platform::ChildSetup setup;
    setup.log = temp / "out";
    setup.errorLog = temp / "err";
    setup.folder = temp / "work";
    setup.environment = {"QV_CHILD_WORD=two words", "HOME=/elsewhere"};
    setup.feedInput = false;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"),
                            {"-c", "pwd; echo \"$QV_CHILD_WORD|$HOME\"; cat; echo to-error >&2; exit 4"}, setup))
        << child.Error();
    // Without input to feed, nothing can be written and the child meets an empty input at once.
    EXPECT_FALSE(child.Write("x", 1));
    const std::optional<int> code = child.WaitFor(10s);
    ASSERT_TRUE(code) << "the child did not end";
    EXPECT_EQ(*code, 4);
    EXPECT_EQ(child.WaitFor(0ms), 4) << "the result stays once collected";
    EXPECT_EQ(child.Finish(), 4);
    EXPECT_EQ(ReadFile(temp / "out"), fs::canonical(temp / "work").string() + "\ntwo words|/elsewhere\n");
    EXPECT_EQ(ReadFile(temp / "err"), "to-error\n");
}

TEST(ChildProcess, WaitForGivesNothingWhileTheChildRunsAndInterruptStopsIt) {
    const testsupport::ScratchFolder temp;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "trap 'exit 130' INT; while :; do sleep 0.05; done"},
                            temp / "log"));
    EXPECT_GT(child.Id(), 0);
    EXPECT_FALSE(child.WaitFor(100ms));
    EXPECT_TRUE(child.Running());
    child.Interrupt();
    EXPECT_EQ(child.WaitFor(10s), 130);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Id(), -1);
}

// Another thread may start a child at any moment, the moment after the pipe
// is made included: that child must not get either end. Holding the read end,
// it would keep writes to a child that has gone from failing; holding the
// write end, it would keep the child from ever seeing the end of its input.
TEST(ChildProcess, AChildOfAnotherThreadInheritsNoEndOfThePipe) {
    const testsupport::ScratchFolder temp;
    std::vector<std::string> inherited;
    std::string intruderError;
    g_afterPipe = [&](const int* fds) {
        // Both ends are one pipe, one inode.
        struct stat pipe {};
        ASSERT_EQ(::fstat(fds[0], &pipe), 0);
        const std::string end = "pipe:[" + std::to_string(pipe.st_ino) + "]";
        std::thread other([&] {
            platform::ChildSetup setup;
            setup.log = temp / "intruder-log";
            setup.feedInput = false;
            platform::ChildProcess intruder;
            if (!intruder.Start(platform::FindProgram("sleep"), {"30"}, setup)) {
                intruderError = intruder.Error();
                return;
            }
            // posix_spawn returns once the program runs: what it holds now, it keeps.
            const fs::path open = "/proc/" + std::to_string(intruder.Id()) + "/fd";
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(open, error)) {
                if (fs::read_symlink(entry.path(), error).string() == end) {
                    inherited.push_back("descriptor " + entry.path().filename().string());
                }
            }
            intruder.Kill();
            static_cast<void>(intruder.Finish());
        });
        other.join();
    };
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(platform::FindProgram("sh"), {"-c", "cat"}, temp / "log")) << child.Error();
    EXPECT_FALSE(g_afterPipe) << "Start made no pipe";
    g_afterPipe = nullptr;
    EXPECT_TRUE(intruderError.empty()) << intruderError;
    EXPECT_TRUE(inherited.empty()) << "the other thread's child holds the pipe as "
                                   << ::testing::PrintToString(inherited);
    const std::string text = "fed\n";
    ASSERT_TRUE(child.Write(text.data(), text.size()));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(ReadFile(temp / "log"), text);
}

}  // namespace

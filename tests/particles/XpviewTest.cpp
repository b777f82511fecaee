// The document viewer as a program: its command line, and a run that reloads the
// document when the file changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ParticleTestSupport.hpp"
#include "platform/window/Window.hpp"

namespace {

// Wraps a path in double quotes so that a folder name with spaces survives the shell that
// std::system runs.
std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

std::string Viewer() { return Quoted(platform::ProgramFolder() / "xpview"); }

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// On POSIX, std::system returns a wait status, decoded here into the exit code, or into -1 if the
// program did not exit normally. On Windows the value is already the code.
int ExitCode(int status) {
#ifdef _WIN32
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

TEST(Xpview, CommandLine) {
    qvtest::ScratchFolder folder;
    const auto out = folder.Path() / "out.txt";
    const auto err = folder.Path() / "err.txt";
    const std::string redirect = " > " + Quoted(out) + " 2> " + Quoted(err);

    // The expected exit codes are 0 for --help, with usage on standard output; 2 when no document
    // is given, with usage on standard error; 1 for a document that does not exist; and 2 for a
    // negative --seconds.
    EXPECT_EQ(ExitCode(std::system((Viewer() + " --help" + redirect).c_str())), 0);
    EXPECT_NE(ReadAll(out).find("usage: xpview"), std::string::npos);

    EXPECT_EQ(ExitCode(std::system((Viewer() + redirect).c_str())), 2);
    EXPECT_NE(ReadAll(err).find("usage: xpview"), std::string::npos);

    EXPECT_EQ(ExitCode(std::system((Viewer() + " " + Quoted(folder.Path() / "missing.xml") + redirect).c_str())), 1);
    EXPECT_NE(ReadAll(err).find("no such file"), std::string::npos);

    EXPECT_EQ(ExitCode(std::system((Viewer() + " --seconds -1 a.xml" + redirect).c_str())), 2);
}

TEST(Xpview, ReloadsTheDocumentWhenTheFileChanges) {
    // The viewer opens a window, so the test is skipped where neither an X nor a Wayland display
    // is set.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display";
    }
    qvtest::ScratchFolder folder;
    const auto document = folder.Write(
        "doc.xml", R"(<xparticles><xsettings><system lifetime="1"/><emission rate="100"/></xsettings></xparticles>)");
    const auto out = folder.Path() / "out.txt";
    const std::string command = Viewer() + " --seconds 3 " + Quoted(document) + " > " + Quoted(out) + " 2>&1";
    int status = -1;
    // The viewer runs for 3 seconds on its own thread. status is written there and read only after
    // join.
    std::thread run([&] { status = std::system(command.c_str()); });

    // Change the file once the first version is on screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the log until the viewer reports its first load, for at most 60 seconds, so the
    // rewrite cannot come before the first version is read.
    while (ReadAll(out).find("loaded") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    folder.Write("doc.xml",
                 R"(<xparticles><xsettings><system lifetime="1"/><emission rate="250"/></xsettings></xparticles>)");
    run.join();

    const std::string log = ReadAll(out);
    EXPECT_EQ(ExitCode(status), 0) << log;
    // Both emission rates in the log show that the viewer read the first version and then the
    // rewritten one.
    EXPECT_NE(log.find("rate 100"), std::string::npos) << log;
    EXPECT_NE(log.find("rate 250"), std::string::npos) << log;
}

}  // namespace

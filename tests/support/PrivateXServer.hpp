#pragma once
// An X server of the test's own (Xvfb), for displays the shared virtual one
// cannot stand for: one reached over TCP, as a display on another machine is,
// and one that admits only clients with its authorisation cookie (WriteCookieFile).
// It picks a free display number itself and ends with the object.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ChildProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Programs.hpp"

namespace testsupport {

// An authority file with one MIT-MAGIC-COOKIE-1 for any display of this machine
// (the X server takes every entry of the file it is given): a server started
// with "-auth FILE" refuses every client without the cookie.
inline void WriteCookieFile(const std::filesystem::path& file) {
    std::string bytes;
    const auto field = [&](const std::string& text) {
        bytes += static_cast<char>(text.size() >> 8);
        bytes += static_cast<char>(text.size() & 0xFF);
        bytes += text;
    };
    bytes += '\x01';  // family 256: a local connection
    bytes += '\x00';
    field("quorvane-test");
    field("0");
    field("MIT-MAGIC-COOKIE-1");
    field("0123456789abcdef");
    ASSERT_TRUE(WriteFile(file, bytes));
}

class PrivateXServer {
public:
    // `arguments` go to Xvfb after its screen; its output goes into `folder`.
    PrivateXServer(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
        const std::filesystem::path xvfb = platform::FindProgram("Xvfb");
        if (xvfb.empty()) return;
        std::vector<std::string> all = {"-displayfd", "1", "-screen", "0", "1280x1024x24"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        platform::ChildSetup setup;
        setup.log = folder / "xvfb-display.txt";
        setup.errorLog = folder / "xvfb-errors.txt";
        server_.emplace(xvfb, all, setup);
        // Xvfb writes the number once it takes connections.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (number_.empty() && std::chrono::steady_clock::now() < end && !server_->Poll()) {
            const std::string text = ReadFile(setup.log);
            if (!text.empty() && text.back() == '\n') number_ = text.substr(0, text.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        errors_ = setup.errorLog;
    }

    bool Started() const { return !number_.empty(); }
    // The display's number, "7" for ":7".
    const std::string& Number() const { return number_; }
    std::string Errors() const { return ReadFile(errors_); }

private:
    std::optional<StartedProgram> server_;
    std::string number_;
    std::filesystem::path errors_;
};

}  // namespace testsupport

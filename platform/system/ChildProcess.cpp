/*
 * Holds the system-neutral half of ChildProcess and the PATH search. Start clears the last error
 * and result, refuses a second child and hands the rest to the per-system Spawn. WaitFor and
 * Finish store what Wait gives in ended_, which stays readable after the child is collected until
 * the next Start. The destructor kills and collects a child still running. FindProgram tries every
 * suffix from ProgramSuffixes, either on the given path or in each PATH folder in order.
 */
#include "platform/system/ChildProcess.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/system/ProgramFiles.hpp"

namespace platform {

namespace {

// Errors from the file check are dropped: a path that cannot be examined counts as no program.
bool IsProgramFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) && MayStart(path);
}

}  // namespace

std::filesystem::path FindProgram(const std::string& name) {
    if (name.empty()) return {};
    const std::filesystem::path given(name);
    const std::vector<std::string> suffixes = ProgramSuffixes();
    const char separator = PathListSeparator();
    if (given.has_parent_path()) {
        for (const std::string& suffix : suffixes) {
            const std::filesystem::path candidate(name + suffix);
            if (IsProgramFile(candidate)) return candidate;
        }
        return {};
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string folders(path);
    std::size_t start = 0;
    // The loop also runs when start equals the size, so a trailing separator gives an empty last
    // entry: PATH "/bin:" tries /bin, then "."; an empty PATH tries only ".".
    while (start <= folders.size()) {
        std::size_t end = folders.find(separator, start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry means the current folder, as shells read it.
        const std::filesystem::path folder = end > start ? std::filesystem::path(folders.substr(start, end - start))
                                                         : std::filesystem::path(".");
        for (const std::string& suffix : suffixes) {
            const std::filesystem::path candidate = folder / (name + suffix);
            if (IsProgramFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

ChildProcess::~ChildProcess() {
    if (Running()) {
        Kill();
        Finish();
    }
}

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& log) {
    ChildSetup setup;
    setup.log = log;
    return Start(program, arguments, setup);
}

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ChildSetup& setup) {
    error_.clear();
    if (Running()) {
        error_ = "a child is already running";
        return false;
    }
    // Cleared so WaitFor and Finish never report the previous child's result.
    ended_.reset();
    return Spawn(program, arguments, setup);
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    // A collected child reports its kept result; -1 when none was started since the last Start.
    if (!Running()) return ended_.value_or(-1);
    // A negative limit would make Wait block without end, so it is raised to zero, a single check.
    ended_ = Wait(std::max(limit, std::chrono::milliseconds::zero()));
    return ended_;
}

int ChildProcess::Finish() {
    CloseInput();
    // The input is closed first so a child that reads until end of input can end; the wait here
    // has no limit.
    if (Running()) ended_ = Wait(std::chrono::milliseconds(-1));
    return ended_.value_or(-1);
}

}  // namespace platform

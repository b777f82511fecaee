// Child processes on POSIX systems: posix_spawn, with a pipe and files as the
// child's standard input and output.
#include "platform/system/ChildProcess.hpp"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/system/ProgramFiles.hpp"

// The process's own environment, read by MergedEnvironment and handed to posix_spawn as it is when
// no entries are given.
extern char** environ;

namespace platform {

char PathListSeparator() { return ':'; }
std::vector<std::string> ProgramSuffixes() { return {""}; }
// Only execute permission is asked; a folder can pass this, which is why IsProgramFile also
// requires a regular file.
bool MayStart(const std::filesystem::path& path) { return ::access(path.c_str(), X_OK) == 0; }

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// This process's environment with `entries` ("NAME=value") set on top.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& entries) {
    // The name with its '=' kept, e.g. "HOME=/x" gives "HOME=", so a variable HOMEDIR=... is not
    // taken as the same name.
    const auto prefix = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    // Every given entry comes first and is kept; an inherited variable is added only when no entry
    // carries its name.
    std::vector<std::string> variables = entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable(*e);
        bool replaced = false;
        // rfind at position 0 is a starts-with test.
        for (const std::string& entry : entries) replaced = replaced || variable.rfind(prefix(entry), 0) == 0;
        if (!replaced) variables.push_back(variable);
    }
    return variables;
}

}  // namespace

bool ChildProcess::Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ChildSetup& setup) {
    // A child that goes away must show up as a failed write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);

    // Without feedInput these stay -1, so input_ becomes -1 and Write returns false.
    int fds[2] = {-1, -1};
    // Both ends are closed on exec from the start: a child that another thread
    // starts meanwhile gets neither, and this child keeps only its copy of the
    // read end as its input.
    if (setup.feedInput && ::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe: " + SystemMessage(errno);
        return false;
    }

    // The logs are opened before the child changes folder, so relative names are this process's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.feedInput) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    } else {
        // Without fed input the child reads /dev/null and sees end of input at once.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (!setup.log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, setup.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // With one log for both, error becomes a copy of output; actions run in order, so this
        // must follow the open of descriptor 1.
        if (setup.errorLog.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (!setup.errorLog.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, setup.errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());

    // The child gets the default action for a broken pipe back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Ignored signals stay ignored across exec, so without this the child would inherit the
    // SIG_IGN set above.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `words`, which must outlive posix_spawn and not change after
    // this loop.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    std::vector<char*> envp;
    // `variables` owns the strings envp points into; with no entries the child gets environ
    // unchanged.
    if (!setup.environment.empty()) {
        variables = MergedEnvironment(setup.environment);
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, hence SystemMessage(result).
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                     envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child holds its own copy of the read end; this copy is closed either way, so the child
    // sees end of input once the write end is closed.
    if (setup.feedInput) ::close(fds[0]);
    if (result != 0) {
        if (setup.feedInput) ::close(fds[1]);
        error_ = "cannot start " + program.string() + ": " + SystemMessage(result);
        return false;
    }
    // Only success sets pid_ and input_, so a failed Start leaves no child.
    pid_ = pid;
    input_ = fds[1];
    return true;
}

bool ChildProcess::Running() const { return pid_ > 0; }

std::int64_t ChildProcess::Id() const { return pid_; }

bool ChildProcess::Write(const void* bytes, std::size_t count) {
    if (input_ < 0) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        // write may take only part of the buffer: 10 bytes with 4 taken leaves 6 for the next
        // round.
        const ssize_t written = ::write(input_, p, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            // EPIPE arrives here instead of a signal because Spawn set SIGPIPE to be ignored.
            error_ = errno == EPIPE ? "the child stopped reading"
                                    : "cannot write to the child: " + SystemMessage(errno);
            return false;
        }
        p += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) ::close(input_);
    // Reset so a second call closes nothing, not a descriptor number reused meanwhile.
    input_ = -1;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // A negative limit blocks in waitpid; otherwise WNOHANG polls until the deadline, and a
        // zero limit makes one check.
        const pid_t waited = ::waitpid(pid_, &status, limit.count() < 0 ? 0 : WNOHANG);
        if (waited == pid_) break;
        if (waited < 0 && errno == EINTR) continue;
        if (waited < 0) {
            // The child is treated as gone on error, so Running turns false instead of failing
            // again.
            pid_ = -1;
            error_ = "cannot wait for the child: " + SystemMessage(errno);
            return -1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return std::nullopt;
        // Sleeps at most 5 ms and never past the deadline: with 3 ms left it sleeps 3 ms.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
    }
    pid_ = -1;
    // A normal end gives its code 0-255; an end by signal gives -1 with Error naming the signal.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) error_ = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
    return -1;
}

void ChildProcess::Kill() {
    // pid_ stays set until Wait collects the child, so Finish is still needed.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::Interrupt() {
    if (pid_ > 0) ::kill(pid_, SIGINT);
}

}  // namespace platform

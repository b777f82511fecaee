#include "platform/system/ChildProcess.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <cstdio>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace platform {

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

bool IsProgramFile(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return false;
#ifdef _WIN32
    return true;
#else
    return ::access(path.c_str(), X_OK) == 0;
#endif
}

}  // namespace

std::filesystem::path FindProgram(const std::string& name) {
    if (name.empty()) return {};
    const std::filesystem::path given(name);
#ifdef _WIN32
    const std::vector<std::string> suffixes{"", ".exe"};
    constexpr char kSeparator = ';';
#else
    const std::vector<std::string> suffixes{""};
    constexpr char kSeparator = ':';
#endif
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
    while (start <= folders.size()) {
        std::size_t end = folders.find(kSeparator, start);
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

#ifdef _WIN32

namespace {

// cmd.exe quoting: every argument in double quotes, inner quotes doubled.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& log) {
    error_.clear();
    if (Running()) {
        error_ = "a child is already running";
        return false;
    }
    std::string command = Quoted(program.string());
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " > " + Quoted(log.string()) + " 2>&1";
    // cmd.exe /c drops the first and last quote of the line: wrap it once more.
    pipe_ = _popen(("\"" + command + "\"").c_str(), "wb");
    if (pipe_ == nullptr) {
        error_ = "cannot start " + program.string() + ": " + SystemMessage(errno);
        return false;
    }
    return true;
}

bool ChildProcess::Running() const { return pipe_ != nullptr; }

bool ChildProcess::Write(const void* bytes, std::size_t count) {
    if (pipe_ == nullptr) return false;
    if (std::fwrite(bytes, 1, count, static_cast<std::FILE*>(pipe_)) != count) {
        error_ = "the child stopped reading";
        return false;
    }
    return true;
}

void ChildProcess::CloseInput() {}

int ChildProcess::Finish() {
    if (pipe_ == nullptr) return -1;
    const int status = _pclose(static_cast<std::FILE*>(pipe_));
    pipe_ = nullptr;
    if (status == -1) error_ = "cannot wait for the child: " + SystemMessage(errno);
    return status;
}

void ChildProcess::Kill() {}

#else

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& log) {
    error_.clear();
    if (Running()) {
        error_ = "a child is already running";
        return false;
    }
    // A child that goes away must show up as a failed write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);

    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        error_ = "cannot make a pipe: " + SystemMessage(errno);
        return false;
    }
    // The write end stays with this process only.
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    // The child gets the default action for a broken pipe back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words;
    words.push_back(program.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (result != 0) {
        ::close(fds[1]);
        error_ = "cannot start " + program.string() + ": " + SystemMessage(result);
        return false;
    }
    pid_ = pid;
    input_ = fds[1];
    return true;
}

bool ChildProcess::Running() const { return pid_ > 0; }

bool ChildProcess::Write(const void* bytes, std::size_t count) {
    if (input_ < 0) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(input_, p, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = errno == EPIPE ? "the child stopped reading" : "cannot write to the child: " + SystemMessage(errno);
            return false;
        }
        p += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void ChildProcess::CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int ChildProcess::Finish() {
    CloseInput();
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    if (waited < 0) {
        error_ = "cannot wait for the child: " + SystemMessage(errno);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) error_ = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
    return -1;
}

void ChildProcess::Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

#endif

}  // namespace platform

#include "platform/system/ChildProcess.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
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

std::string WindowsMessage(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// Arguments are UTF-8 where they are valid UTF-8 (as this program's own texts
// are), else in the system's code page (as a narrow path from the run time is).
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    UINT codePage = CP_UTF8;
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) {
        codePage = CP_ACP;
        length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

// One argument as the C run time splits a command line (CommandLineToArgvW's
// rules): in double quotes, a quote escaped with a backslash, and backslashes
// doubled where they come before a quote.
std::wstring QuotedArgument(const std::wstring& text) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& log) {
    error_.clear();
    if (Running()) {
        error_ = "a child is already running";
        return false;
    }
    // No shell between: the program is started itself, its arguments passed as they are.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        error_ = "cannot make a pipe: " + WindowsMessage(GetLastError());
        return false;
    }
    // The write end stays with this process only.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE output = CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        error_ = "cannot write " + log.string() + ": " + WindowsMessage(GetLastError());
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return false;
    }

    // The program's own name comes first, in quotes only (the run time reads it without escapes).
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) commandLine += L" " + QuotedArgument(Widen(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                       nullptr, nullptr, &startup, &child);
    const DWORD startError = GetLastError();
    CloseHandle(readEnd);
    CloseHandle(output);
    if (!started) {
        CloseHandle(writeEnd);
        error_ = "cannot start " + program.string() + ": " + WindowsMessage(startError);
        return false;
    }
    CloseHandle(child.hThread);
    process_ = child.hProcess;
    input_ = writeEnd;
    killed_ = false;
    return true;
}

bool ChildProcess::Running() const { return process_ != nullptr; }

bool ChildProcess::Write(const void* bytes, std::size_t count) {
    if (input_ == nullptr) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 30));
        if (!WriteFile(static_cast<HANDLE>(input_), p, piece, &written, nullptr)) {
            const DWORD code = GetLastError();
            error_ = code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA
                         ? "the child stopped reading"
                         : "cannot write to the child: " + WindowsMessage(code);
            return false;
        }
        p += written;
        count -= written;
    }
    return true;
}

void ChildProcess::CloseInput() {
    if (input_ != nullptr) CloseHandle(static_cast<HANDLE>(input_));
    input_ = nullptr;
}

int ChildProcess::Finish() {
    CloseInput();
    if (process_ == nullptr) return -1;
    const auto process = static_cast<HANDLE>(process_);
    int result = -1;
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
        error_ = "cannot wait for the child: " + WindowsMessage(GetLastError());
    } else if (killed_) {
        error_ = "ended by Kill";
    } else {
        result = static_cast<int>(code);
    }
    CloseHandle(process);
    process_ = nullptr;
    killed_ = false;
    return result;
}

void ChildProcess::Kill() {
    // A child that has already ended cannot be terminated; Finish then gives its own code.
    if (process_ != nullptr && TerminateProcess(static_cast<HANDLE>(process_), 1)) killed_ = true;
}

#else

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

}  // namespace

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

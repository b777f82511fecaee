// Child processes on Windows: CreateProcessW, with pipes and files as the
// child's standard handles.
#include "platform/system/ChildProcess.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <system_error>

#include "platform/system/ProgramFiles.hpp"

namespace platform {

// PATH's folders are separated as on the command line, and a program may be named without its ".exe".
char PathListSeparator() { return ';'; }
std::vector<std::string> ProgramSuffixes() { return {"", ".exe"}; }
// Windows marks no file as startable or not: whether it starts shows when it is started.
bool MayStart(const std::filesystem::path&) { return true; }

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

// This process's environment with `entries` ("NAME=value") set on top, as the
// block CreateProcessW takes: names compare without case, as Windows has them.
std::wstring EnvironmentBlock(const std::vector<std::string>& entries) {
    std::vector<std::wstring> variables;
    for (const std::string& entry : entries) variables.push_back(Widen(entry));
    const auto sameName = [](const std::wstring& a, const std::wstring& b) {
        const std::size_t length = a.find(L'=', 1);
        return length != std::wstring::npos && b.size() > length && b[length] == L'=' &&
               CompareStringOrdinal(a.data(), static_cast<int>(length), b.data(), static_cast<int>(length), TRUE) ==
                   CSTR_EQUAL;
    };
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* p = own; *p != L'\0'; p += std::wcslen(p) + 1) {
            const std::wstring variable(p);
            const std::size_t given = variables.size();
            bool replaced = false;
            for (std::size_t i = 0; i < given && !replaced; ++i) replaced = sameName(variables[i], variable);
            if (!replaced) variables.push_back(variable);
        }
        FreeEnvironmentStringsW(own);
    }
    std::wstring block;
    for (const std::wstring& variable : variables) block += variable + L'\0';
    return block + L'\0';
}

// A file a child writes into, inheritable; INVALID_HANDLE_VALUE with `error` set when it cannot be made.
HANDLE OpenForChild(const std::filesystem::path& file, bool write, std::string& error) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = CreateFileW(file.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::string("cannot ") + (write ? "write " : "read ") + file.string() + ": " +
                WindowsMessage(GetLastError());
    }
    return handle;
}

}  // namespace

bool ChildProcess::Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ChildSetup& setup) {
    // Every handle made here for the child is closed again on the way out.
    std::vector<HANDLE> forChild;
    const auto closeForChild = [&forChild] {
        for (HANDLE h : forChild) CloseHandle(h);
    };
    // No shell between: the program is started itself, its arguments passed as they are.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = nullptr, writeEnd = nullptr;
    if (setup.feedInput) {
        if (!CreatePipe(&input, &writeEnd, &inherited, 0)) {
            error_ = "cannot make a pipe: " + WindowsMessage(GetLastError());
            return false;
        }
        // The write end stays with this process only.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    } else {
        input = OpenForChild("NUL", false, error_);
        if (input == INVALID_HANDLE_VALUE) return false;
    }
    forChild.push_back(input);
    const auto fail = [&] {
        closeForChild();
        if (writeEnd != nullptr) CloseHandle(writeEnd);
        return false;
    };
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!setup.log.empty()) {
        output = OpenForChild(setup.log, true, error_);
        if (output == INVALID_HANDLE_VALUE) return fail();
        forChild.push_back(output);
    }
    HANDLE errors = setup.log.empty() ? GetStdHandle(STD_ERROR_HANDLE) : output;
    if (!setup.errorLog.empty()) {
        errors = OpenForChild(setup.errorLog, true, error_);
        if (errors == INVALID_HANDLE_VALUE) return fail();
        forChild.push_back(errors);
    }

    // The program's own name comes first, in quotes only (the run time reads it without escapes).
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) commandLine += L" " + QuotedArgument(Widen(argument));
    std::wstring environment;
    if (!setup.environment.empty()) environment = EnvironmentBlock(setup.environment);
    const std::wstring folder = setup.folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                                        environment.empty() ? nullptr : environment.data(),
                                        folder.empty() ? nullptr : folder.c_str(), &startup, &child);
    const DWORD startError = GetLastError();
    if (!started) {
        error_ = "cannot start " + program.string() + ": " + WindowsMessage(startError);
        return fail();
    }
    closeForChild();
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

std::int64_t ChildProcess::Id() const {
    return process_ != nullptr ? static_cast<std::int64_t>(GetProcessId(static_cast<HANDLE>(process_))) : -1;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (process_ == nullptr) return -1;
    const auto process = static_cast<HANDLE>(process_);
    const DWORD wait = limit.count() < 0 ? INFINITE
                                         : static_cast<DWORD>(std::min<std::int64_t>(limit.count(), INFINITE - 1));
    const DWORD waited = WaitForSingleObject(process, wait);
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    int result = -1;
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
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

void ChildProcess::Interrupt() { Kill(); }

}  // namespace platform

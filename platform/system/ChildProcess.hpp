#pragma once
// Another program run beside this one: its standard input is a pipe this
// process writes to (or empty), its standard output and error go into log
// files, and its exit status is collected when it has ended. The recorder hands
// frames to an encoder program through it; the tests run the programs of the
// build through it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Target.hpp"

namespace platform {

// The program file `name` would start as from a shell (searched along PATH;
// on Windows also with ".exe"); empty when there is none. A name with a
// directory part is taken as it is when that file exists.
std::filesystem::path FindProgram(const std::string& name);

// How a child is started, besides its program and arguments.
struct ChildSetup {
    // Where its output and error go (created or truncated); empty: where this process's go.
    std::filesystem::path log;
    // Where its error goes apart from its output (created or truncated), when set.
    std::filesystem::path errorLog;
    // Its working folder; empty: this process's.
    std::filesystem::path folder;
    // "NAME=value" entries added to this process's environment; each replaces
    // a variable of the same name.
    std::vector<std::string> environment;
    // Whether this process feeds its input through Write; otherwise the child
    // reads an empty input.
    bool feedInput = true;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills a child that is still running and collects it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` (not including the program name). The
    // child's output and error go to `log` (created or truncated). False, with
    // Error() telling why, when it could not be started.
    [[nodiscard]] bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& log);
    [[nodiscard]] bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const ChildSetup& setup);
    // True from a successful Start until the child has been collected.
    bool Running() const;
    // The child's process id; -1 when none runs.
    std::int64_t Id() const;

    // Writes all of `bytes` to the child's input. False when the child has
    // closed its input or ended (a write to a pipe nobody reads does not end
    // this process).
    [[nodiscard]] bool Write(const void* bytes, std::size_t count);

    // Closes the child's input and waits for it. The exit code, or -1 when it
    // was ended by a signal or could not be waited for (Error() tells). Once
    // collected, the child's result stays until the next Start.
    int Finish();
    // Waits up to `limit` for the child to end by itself, leaving its input
    // open. Once it has ended: its result as Finish gives it (the child is then
    // collected); while it runs on: nothing. Id, WaitFor and Interrupt serve the
    // tests, which start every program they check through this class.
    std::optional<int> WaitFor(std::chrono::milliseconds limit);
    // Ends the child at once (a write blocked on its input then fails; another
    // thread may call it while one writes); Finish still has to be called to
    // collect it, and then gives -1.
    void Kill();
    // Asks the child to stop as Ctrl-C in its terminal would (SIGINT). Windows
    // has no such signal between programs here: there it ends the child as Kill does.
    void Interrupt();

    const std::string& Error() const { return error_; }

private:
    // Starts the child the way of this system (ChildProcessPosix.cpp,
    // ChildProcessWindows.cpp); Start has checked that none runs.
    [[nodiscard]] bool Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const ChildSetup& setup);
    void CloseInput();
    // Waits up to `limit` (negative: without limit); the exit code or -1 once ended.
    std::optional<int> Wait(std::chrono::milliseconds limit);

    std::string error_;
    std::optional<int> ended_;  // the collected child's result
#ifdef QV_WINDOWS
    void* process_ = nullptr;  // HANDLE of the child
    void* input_ = nullptr;    // HANDLE of the write end of the child's input pipe
    bool killed_ = false;
#else
    int pid_ = -1;
    int input_ = -1;
#endif
};

}  // namespace platform

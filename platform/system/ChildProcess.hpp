#pragma once
// Another program run beside this one: its standard input is a pipe this
// process writes to, its standard output and error go into a log file, and
// its exit status is collected when the input is closed. Used to hand frames
// to an encoder program.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The program file `name` would start as from a shell (searched along PATH;
// on Windows also with ".exe"); empty when there is none. A name with a
// directory part is taken as it is when that file exists.
std::filesystem::path FindProgram(const std::string& name);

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
    bool Running() const;

    // Writes all of `bytes` to the child's input. False when the child has
    // closed its input or ended (a write to a pipe nobody reads does not end
    // this process).
    [[nodiscard]] bool Write(const void* bytes, std::size_t count);

    // Closes the child's input and waits for it. The exit code, or -1 when it
    // was ended by a signal or could not be waited for (Error() tells).
    int Finish();
    // Ends the child at once (a write blocked on its input then fails; another
    // thread may call it while one writes); Finish still has to be called to
    // collect it, and then gives -1.
    void Kill();

    const std::string& Error() const { return error_; }

private:
    void CloseInput();

    std::string error_;
#ifdef _WIN32
    void* process_ = nullptr;  // HANDLE of the child
    void* input_ = nullptr;    // HANDLE of the write end of the child's input pipe
    bool killed_ = false;
#else
    int pid_ = -1;
    int input_ = -1;
#endif
};

}  // namespace platform

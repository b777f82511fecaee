#pragma once
// Running the build's programs (and a few of the system's) from the tests,
// through platform::ChildProcess: no shell between, the arguments passed as
// they are.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/ChildProcess.hpp"
#include "platform/system/ProgramFolder.hpp"
#include "tests/support/Files.hpp"

namespace testsupport {

// A program of this build, beside the test program.
inline std::filesystem::path BuiltProgram(std::string_view name) { return platform::ProgramFolder() / name; }

// Arguments written as one text: words split at blanks, where a word in single
// or double quotes keeps its blanks (no other shell rule applies).
inline std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (const char c : text) {
        if (quote != '\0') {
            if (c == quote) {
                quote = '\0';
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// What a program run to its end returned and printed.
struct ProgramRun {
    int exitCode = -1;   // -1: it could not be started, or a signal ended it (error tells)
    std::string output;  // its standard output
    std::string errors;  // its standard error
    std::string error;   // why it could not be started, or what ended it
    bool late = false;   // it was killed at the end of its time limit
};

// Runs `program` to its end with an empty input. Its output and error go
// through files in `logFolder` (removed again); `setup` gives its working
// folder and environment (its logs and input are set here). With a `limit`, a
// program still running then is killed, and its run says so.
inline ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& logFolder, platform::ChildSetup setup = {},
                             std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    setup.log = logFolder / "program-output.txt";
    setup.errorLog = logFolder / "program-errors.txt";
    setup.feedInput = false;
    ProgramRun run;
    platform::ChildProcess child;
    if (child.Start(program, arguments, setup)) {
        const std::optional<int> ended = limit ? child.WaitFor(*limit) : child.Finish();
        run.late = !ended;
        if (run.late) child.Kill();
        run.exitCode = run.late ? child.Finish() : *ended;
    }
    run.error = run.late ? program.filename().string() + " did not end within " + std::to_string(limit->count()) + " ms"
                         : child.Error();
    run.output = ReadFile(setup.log);
    run.errors = ReadFile(setup.errorLog);
    std::error_code ignored;
    std::filesystem::remove(setup.log, ignored);
    std::filesystem::remove(setup.errorLog, ignored);
    return run;
}

// A program running beside the test, with an empty input; killed if the test
// ends before it has.
class StartedProgram {
public:
    StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   platform::ChildSetup setup) {
        setup.feedInput = false;
        static_cast<void>(child_.Start(program, arguments, setup));
    }

    // The process id; -1 when it could not be started or has been collected.
    long Pid() const { return static_cast<long>(child_.Id()); }
    // Once it has ended: its exit code, or -1 when a signal ended it.
    std::optional<int> Poll() { return child_.WaitFor(std::chrono::milliseconds(0)); }
    std::optional<int> WaitFor(std::chrono::steady_clock::duration limit) {
        return child_.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    }
    // Ctrl-C in its terminal.
    void Interrupt() { child_.Interrupt(); }

private:
    platform::ChildProcess child_;
};

}  // namespace testsupport

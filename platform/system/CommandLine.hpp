#pragma once
// Reading the command lines of the project's programs: options written
// "--name value" or "--name=value", and flags without a value.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, in UTF-8 on every system. Windows
// hands main() its arguments in the ANSI code page, which cannot spell every
// name; they are read from the system's wide command line there instead.
std::vector<std::string> CommandArguments(int argc, char** argv);

// The path that UTF-8 text, such as an argument, names.
std::filesystem::path PathFromUtf8(const std::string& text);

struct CommandOption {
    std::string name;   // as written, "--seconds" or "-h"
    std::string value;  // empty for a flag
};

// Reads the option at arguments[index] and, when `takesValue` says it has one,
// its value (after "=" or as the next argument); `index` then points at the
// last argument read. False, with a one-line `error`, for an argument that is
// neither a flag (`isFlag`) nor an option with a value, and for an option
// whose value is missing.
[[nodiscard]] bool ReadCommandOption(const std::vector<std::string>& arguments, std::size_t& index,
                                     const std::function<bool(std::string_view)>& isFlag,
                                     const std::function<bool(std::string_view)>& takesValue, CommandOption& out,
                                     std::string& error);

}  // namespace platform

#pragma once
// Reading the command lines of the project's programs: options written
// "--name value" or "--name=value", and flags without a value.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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
